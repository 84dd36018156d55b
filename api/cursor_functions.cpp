#include "api/families.h"

GameFunctionFamily CursorFunctions()
{
    return {};
}
