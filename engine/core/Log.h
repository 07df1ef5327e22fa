// The engine log: error / warning / info lines to stderr and to an in-memory capture that tests read.
// Texts use fmt's `{0}` placeholders, so the game's own texts can be passed as they stand.
#pragma once

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
enum class LogLevel
{
    Error,
    Warning,
    Info
};

struct LogEntry
{
    LogLevel level;
    std::string text;
};

class Log
{
public:
    template <class... Args> static void Error(std::string_view text, Args&&... args)
    {
        Write(LogLevel::Error, Format(text, std::forward<Args>(args)...));
    }
    template <class... Args> static void Warning(std::string_view text, Args&&... args)
    {
        Write(LogLevel::Warning, Format(text, std::forward<Args>(args)...));
    }
    template <class... Args> static void Info(std::string_view text, Args&&... args)
    {
        Write(LogLevel::Info, Format(text, std::forward<Args>(args)...));
    }

    static void Write(LogLevel level, std::string text);

    // Counters since start (or the last ResetCounters) for the run summary.
    static int ErrorCount();
    static int WarningCount();
    static void ResetCounters();

    // The capture keeps every line (bounded) until cleared.
    static const std::vector<LogEntry>& Entries();
    static void ClearCapture();
    static bool Contains(std::string_view fragment, LogLevel level);
    static bool Contains(std::string_view fragment);
    static int Count(std::string_view fragment);

    // Lines at or below this level reach stderr (Info by default).
    static void SetEchoLevel(LogLevel level);
    static void SetEcho(bool enabled);

private:
    template <class... Args> static std::string Format(std::string_view text, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            return std::string(text);
        else
        {
            try
            {
                return fmt::format(fmt::runtime(text), std::forward<Args>(args)...);
            }
            catch (const fmt::format_error&)
            {
                return std::string(text);
            }
        }
    }
};
} // namespace Engine
