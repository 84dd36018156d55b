/*
 * Writes time-stamped lines to a text file. StartLogFromIni reads the switches and opens the file;
 * after that LogPrintf formats a message and hands it to WriteLine, which cuts it to length,
 * splits it at newlines and passes each piece to WriteOneLine. While the log is switched off or no
 * file is open, messages are dropped silently.
 */
#include "engine/log.h"

#include "engine/settings.h"
#include "platform/ini_profile.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

CLog g_log;

namespace
{

constexpr size_t kTextLimit = 255;

// "HH:MM:SS" of the local time.
void TimeStamp(char (&stamp)[16])
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The remainders hold each field to two digits, so the stamp is 8 characters and fits the
    // buffer.
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", local.tm_hour % 100, local.tm_min % 100,
                  local.tm_sec % 100);
}

} // namespace

CLog::~CLog()
{
    Close();
}

bool CLog::Open(const std::string& path)
{
    {
        std::lock_guard<platform::CriticalSection> guard(m_lock);
        if (m_file != nullptr)
            std::fclose(m_file);
        // Mode "w" empties an existing file, so reopening the same path drops its earlier lines.
        // On failure the member is left null, which WriteLine checks.
        m_file = std::fopen(path.c_str(), "w");
        if (m_file == nullptr) {
            // Without a log nothing else can say it; once for each file is
            // enough (a log reopened at the same place says nothing new).
            static std::string said;
            if (said != path) {
                said = path;
                std::fprintf(stderr, "Cannot write the log file %s: %s\n", path.c_str(),
                             std::strerror(errno));
            }
            return false;
        }
    }
    WriteLine(": Log starts...");
    return true;
}

void CLog::Close()
{
    std::lock_guard<platform::CriticalSection> guard(m_lock);
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
}

// Takes no lock and does not test the file: the caller must hold the lock with a file open.
void CLog::WriteOneLine(std::string_view stamp, std::string_view line)
{
    std::string out;
    out.reserve(kTextLimit + 1);
    out.append(stamp);
    out.append(":   ");
    out.append(line);
    // The limit includes the stamp and separator: 8 + 4 characters leave 243 for the text. The
    // newline comes after the cut, so it is never lost.
    if (out.size() > kTextLimit)
        out.resize(kTextLimit);
    out.push_back('\n');
    std::fwrite(out.data(), 1, out.size(), m_file);
    if (m_immediateWrite)
        std::fflush(m_file);
}

void CLog::WriteLine(std::string_view text)
{
    if (!m_work)
        return;
    std::lock_guard<platform::CriticalSection> guard(m_lock);
    if (m_file == nullptr)
        return;
    if (text.size() > kTextLimit)
        text = text.substr(0, kTextLimit);
    char stamp[16];
    TimeStamp(stamp);
    for (;;) {
        const size_t newline = text.find('\n');
        if (newline == std::string_view::npos) {
            // The last piece is written even when empty, so "a\n" gives two stamped lines, the
            // second without text.
            WriteOneLine(stamp, text);
            return;
        }
        std::string_view line = text.substr(0, newline);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        WriteOneLine(stamp, line);
        text = text.substr(newline + 1);
    }
}

PointerText FormatPointer(const void* pointer)
{
    PointerText out{};
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(pointer);
    constexpr int kDigits = 2 * sizeof(void*);
    // Filled from the last digit backwards, four bits at a time, so small values get leading
    // zeros: 0x2F ends in "2F" with "0" in every place before it.
    for (int i = kDigits - 1; i >= 0; --i, value >>= 4)
        out.text[i] = "0123456789ABCDEF"[value & 0xF];
    out.text[kDigits] = '\0';
    return out;
}

void LogPrintf(const char* format, ...)
{
    if (!g_log.IsWorking())
        return;
    std::lock_guard<platform::CriticalSection> guard(g_log.Lock());
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer output is cut to 511 characters and still terminated; WriteLine then shortens it
    // further.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_log.WriteLine(text);
}

bool StartLogFromIni(const std::string& iniPath, const std::string& logPath)
{
    constexpr size_t kValueBuffer = 31;
    g_log.SetImmediateWrite(IsTrueText(
        platform::ReadProfileString(iniPath, "log", "ImmedWrite", "false", kValueBuffer)));
    const std::string work =
        platform::ReadProfileString(iniPath, "log", "Work", "false", kValueBuffer);
    // Anything but "false" turns the log on, "yes" as well as "true".
    const bool on = !EqualsNoCase(work, "false");
    // Set before Open, whose first line would otherwise be dropped by WriteLine. A missing key
    // reads as "false" and leaves the log off.
    g_log.SetWork(on);
    if (on)
        g_log.Open(logPath);
    return on;
}
