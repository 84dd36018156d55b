#include "engine/error_handlers.h"

#include "engine/file_system.h"

#include <cstdio>

namespace
{

// Opens, appends and closes at every report, so that a crash right after a
// script error still leaves the report on disk. Nothing is written when the
// file cannot be opened.
void Append(const std::string& text, bool addNewline)
{
    std::FILE* file = std::fopen((g_fileSystem.GetBaseDir() + "dump.txt").c_str(), "a");
    if (file == nullptr)
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    if (addNewline)
        std::fputc('\n', file);
    std::fclose(file);
}

} // namespace

bool CFileErrorMessageHandler::Report(const std::string& text)
{
    Append(text, true);
    return true;
}

bool CFileErrorDumpHandler::Report(const std::string& text)
{
    Append(text, false);
    return true;
}
