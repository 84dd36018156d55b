// The array set: measuring and emptying arrays and managing the three tables
// an array carries besides its elements (labels, methods, in-methods). The
// array is always the first argument; given as a variable name it is the
// script's own array and changes in place.
#pragma once

#include "zrt/system_function.h"

#include <memory>
#include <vector>

// The 13 function objects of the set in the order they are registered.
std::vector<std::unique_ptr<CSystemFunction>> CreateArrayFunctions();
