#include "api/families.h"

GameFunctionFamily SoundFunctions()
{
    return {};
}
