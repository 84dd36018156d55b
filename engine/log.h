// The game's log: time-stamped text lines in "log.txt", written from any
// thread. Each text starts with its class: "+ " a step done or an object
// made, "- " an error in content or declarations, "! " a system or device
// failure, ": " information, "? " a repeated command in a declaration.
#pragma once

#include "platform/critical_section.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

class CLog
{
  public:
    CLog() = default;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;
    ~CLog();

    // Opens the file for writing (emptying it) and writes ": Log starts...".
    // False when it cannot be opened; logging then stays silent.
    bool Open(const std::string& path);
    void Close();

    // Writes the text (cut to 255 characters) as one line per newline in it,
    // each "HH:MM:SS:   line" with the local time and cut to 255 characters;
    // a carriage return before a newline is dropped, and a text that ends in a
    // newline gives a last line holding only the time stamp. Nothing while the
    // work flag is off or the file is closed.
    void WriteLine(std::string_view text);

    // game.ini [log] "Work": on unless "false". On from the start, but nothing
    // reaches the file before Open.
    void SetWork(bool on) { m_work = on; }
    bool IsWorking() const { return m_work; }
    // game.ini [log] "ImmedWrite": flush after every line.
    void SetImmediateWrite(bool on) { m_immediateWrite = on; }

    // The log lock, recursive: guards the file and the formatting buffer of
    // LogPrintf. Taken last: nothing else is locked while it is held.
    platform::CriticalSection& Lock() { return m_lock; }

  private:
    void WriteOneLine(std::string_view stamp, std::string_view line);

    platform::CriticalSection m_lock;
    std::FILE* m_file = nullptr; // guarded by m_lock
    std::atomic<bool> m_work{true};
    std::atomic<bool> m_immediateWrite{false};
};

// The program's one log.
extern CLog g_log;

// Start-up's [log] section of game.ini: "ImmedWrite" (default "false") is on
// when "true"; "Work" (default "false") is on unless it is "false" (without
// regard to case), and only then is the log file opened (emptied) at logPath.
// With "Work" off the file is neither made nor emptied. Answers the work flag.
bool StartLogFromIni(const std::string& iniPath, const std::string& logPath);

// A pointer as the log texts print it, the way the Windows C library's %p
// does: upper-case hex digits, zero-padded to the pointer's width, no "0x".
// Log with "%s" and .text.
struct PointerText {
    char text[2 * sizeof(void*) + 1];
};
PointerText FormatPointer(const void* pointer);

// printf-style entry into the log from any thread; the text is formatted into
// at most 511 characters.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
