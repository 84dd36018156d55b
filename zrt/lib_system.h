// The system set: global variables, the process counts, the process-group
// number, starting a process by name and reading a script function's text.
#pragma once

#include "zrt/system_function.h"

#include <memory>
#include <vector>

// The 8 function objects of the set in the order they are registered.
std::vector<std::unique_ptr<CSystemFunction>> CreateSystemFunctions();
