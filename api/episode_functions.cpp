#include "api/families.h"

GameFunctionFamily EpisodeFunctions()
{
    return {};
}
