/*
 * Write counts, echoes and captures a line under one lock, so lines from several threads have the
 * same order on stderr and in the capture. Counts and capture are independent: ResetCounters keeps
 * the lines, and ClearCapture keeps the counts.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

namespace Engine
{
namespace
{
constexpr size_t MAX_CAPTURE = 100000; // [lines] oldest half dropped beyond this
std::mutex s_mutex;
std::vector<LogEntry> s_entries;
int s_errors = 0;
int s_warnings = 0;
bool s_echo = true;
LogLevel s_echoLevel = LogLevel::Info;
} // namespace

void Log::Write(LogLevel level, std::string text)
{
    std::lock_guard lock(s_mutex);
    if (level == LogLevel::Error) ++s_errors;
    if (level == LogLevel::Warning) ++s_warnings;
    // A lower value is more severe (Error 0, Info 2): with the echo level at Warning, info lines
    // skip stderr but are still captured.
    if (s_echo && static_cast<int>(level) <= static_cast<int>(s_echoLevel))
    {
        const char* prefix = level == LogLevel::Error     ? "error: "
                             : level == LogLevel::Warning ? "warning: "
                                                          : "";
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    }
    // At 100000 lines the oldest 50000 go in one erase, so the cost of shifting the vector isn't
    // paid on every write.
    if (s_entries.size() >= MAX_CAPTURE)
        s_entries.erase(s_entries.begin(), s_entries.begin() + MAX_CAPTURE / 2);
    s_entries.push_back({level, std::move(text)});
}

int Log::ErrorCount()
{
    return s_errors;
}
int Log::WarningCount()
{
    return s_warnings;
}
void Log::ResetCounters()
{
    std::lock_guard lock(s_mutex);
    s_errors = s_warnings = 0;
}

const std::vector<LogEntry>& Log::Entries()
{
    return s_entries;
}

void Log::ClearCapture()
{
    std::lock_guard lock(s_mutex);
    s_entries.clear();
}

bool Log::Contains(std::string_view fragment, LogLevel level)
{
    std::lock_guard lock(s_mutex);
    for (const auto& e : s_entries)
        if (e.level == level && e.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool Log::Contains(std::string_view fragment)
{
    // Takes no lock here: Count locks s_mutex, which is not recursive.
    return Count(fragment) > 0;
}

int Log::Count(std::string_view fragment)
{
    std::lock_guard lock(s_mutex);
    int n = 0;
    for (const auto& e : s_entries)
        if (e.text.find(fragment) != std::string::npos) ++n;
    return n;
}

void Log::SetEchoLevel(LogLevel level)
{
    s_echoLevel = level;
}
void Log::SetEcho(bool enabled)
{
    s_echo = enabled;
}
} // namespace Engine
