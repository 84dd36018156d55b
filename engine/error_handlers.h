// The script run-time's error messages and error dumps go to "dump.txt" in
// the base directory (the working directory).
#pragma once

#include "zrt/system_function.h"

// Appends each message and a newline.
class CFileErrorMessageHandler : public CErrorHandler
{
  public:
    bool Report(const std::string& text) override;
};

// Appends each dump as it is; a dump carries its own line ends.
class CFileErrorDumpHandler : public CErrorHandler
{
  public:
    bool Report(const std::string& text) override;
};
