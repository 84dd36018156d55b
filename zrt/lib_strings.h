// The string set: the only conversions between numbers and text (itoa10,
// itoa, ftoa, chrtoi, strchr) and the functions that take texts apart and
// put them together. Texts are byte strings; a character is one byte.
#pragma once

#include "zrt/system_function.h"

#include <memory>
#include <vector>

// The 13 function objects of the set in the order they are registered.
std::vector<std::unique_ptr<CSystemFunction>> CreateStringFunctions();
