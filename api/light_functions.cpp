#include "api/families.h"

GameFunctionFamily LightFunctions()
{
    return {};
}
