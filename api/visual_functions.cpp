#include "api/families.h"

GameFunctionFamily VisualFunctions()
{
    return {};
}
