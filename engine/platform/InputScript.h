// Scripted input for headless runs: JSON lines, one event each, frames numbered from 0.
//   {"frame":12,"pointer":"down","x":270,"y":720}   (also "move", "up"; optional "id")
//   {"frame":30,"key":"back"}   {"frame":40,"focus":false}   {"frame":50,"pause":true}
//   {"frame":60,"online":false} {"frame":900,"quit":true}
// Positions are screen pixels, origin bottom-left, y up. Blank lines are skipped.
// A recorded session (`run --record`) adds two kinds of line without a frame:
//   {"start":{...}}    first: what the run started from (seed, scene, screen, launch options)
//   {"summary":{...}}  last, at a clean end: the run's summary line, which a replay compares with
// its own.
#pragma once

#include "engine/platform/Platform.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace Engine
{
class InputScript
{
public:
    // Real scripts stay far below these; past them the script is refused as "too long".
    static constexpr std::size_t MAX_LINE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_SCRIPT_BYTES = 16 * 1024 * 1024;

    // False with `error` ("<name>:<line>: <what>") on the first bad line. Reads line by line,
    // so a file without line ends (a device, a binary) is refused at its first line.
    bool Parse(std::istream& in, const std::string& sourceName, std::string& error);
    bool Parse(const std::string& text, const std::string& sourceName, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);
    // Events for one frame (empty when none).
    PlatformEvents EventsFor(int64_t frame) const;
    bool HasEventsAfter(int64_t frame) const;
    size_t LineCount() const { return m_lines; }
    // The recorded "start" and "summary" (null when the script has none).
    const nlohmann::json& RecordedStart() const { return m_start; }
    const nlohmann::json& RecordedSummary() const { return m_summary; }

    // The lines of one frame's events in this format, in the order the frame received them.
    static std::string FormatFrame(int64_t frame, const PlatformEvents& events);

private:
    std::map<int64_t, PlatformEvents> m_frames;
    size_t m_lines = 0;
    nlohmann::json m_start;
    nlohmann::json m_summary;
};
} // namespace Engine
