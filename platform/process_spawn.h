// Starting other programs and opening documents. Arguments go to the program
// as a vector, exactly as given: no shell ever sees them, so blanks, quotes,
// '$', ';' or '*' in them mean nothing special.
#pragma once

#include <string>
#include <vector>

namespace platform
{

struct ProgramStart {
    // A path (with a '/') is used as it is; a bare name is searched in PATH.
    // A relative path is taken from the working folder below when one is given.
    std::string program;
    std::vector<std::string> arguments; // after the program's own name
    std::string workingFolder;          // "" keeps this process's one
};

// Starts the program without waiting for it (the shell's "start a program";
// a hidden window has no meaning here). The child is reaped in the background
// when it ends. With exitCode given, waits instead and stores the exit code
// (128 + signal number when a signal ended it). False when it cannot start.
bool StartProgram(const ProgramStart& start, int* exitCode = nullptr);

// Opens a document or an address with the user's preferred program
// (xdg-open), the shell's "open" verb. A name that starts with '-' is passed
// as "./name" so that it cannot read as an option.
bool OpenDocument(const std::string& document);

} // namespace platform
