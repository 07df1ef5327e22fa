// Scripted input for headless runs: JSON lines, one event each, frames numbered from 0.
//   {"frame":12,"pointer":"down","x":270,"y":720}   (also "move", "up"; optional "id")
//   {"frame":30,"key":"back"}   {"frame":40,"focus":false}   {"frame":50,"pause":true}
//   {"frame":60,"online":false} {"frame":900,"quit":true}
// Positions are screen pixels, origin bottom-left, y up. Blank lines are skipped.
// A recorded session (`run --record`, `play --record`) adds two kinds of line without a frame:
//   {"start":{...}}    first: what the run started from (seed, scene, screen, launch options)
//   {"summary":{...}}  last, at a clean end: the run's summary line, which a replay compares with
// its own;
// and, per frame, what a window frame takes from the machine beside its events:
//   {"frame":7,"dt":0.0333,"clock":1.25}  the unscaled frame time fed to the world and the
//                       platform clock at the frame's start [s]; either may stand alone. A frame
//                       without "dt" runs 1/60 s; without "clock" the clock is the last frame's
//                       plus this frame's time (the virtual clock). Numbers read back bit-exact.
//   {"frame":7,"screen":[600,1000]}      the drawable size from this frame on [px]
//   {"frame":7,"drainCut":3}             the frame's event drain stopped after 3 events (its
//                       real-time budget ran out); "call":1 names a second drain of the frame.
// A recording whose last line was cut off (the session was killed while writing it) reads
// without that line.
#pragma once

#include "engine/core/BudgetCuts.h"
#include "engine/platform/Platform.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace Engine
{
class InputScript
{
public:
    // Real scripts stay far below these; past them the script is refused as "too long".
    static constexpr std::size_t MAX_LINE_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_SCRIPT_BYTES = 16 * 1024 * 1024;
    static constexpr double MAX_FRAME_TIME = 60.0; // [s] a "dt" past this is refused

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
    // The recorded frame time and clock of a frame, when it has them.
    std::optional<double> FrameTimeFor(int64_t frame) const;
    std::optional<double> ClockFor(int64_t frame) const;
    // The drawable size set at this frame, when it changed there.
    std::optional<Vec2i> ScreenAt(int64_t frame) const;
    const std::map<int64_t, std::vector<BudgetCuts::Cut>>& DrainCuts() const { return m_cuts; }
    // The highest frame any line names; -1 for none.
    int64_t LastFrame() const { return m_lastFrame; }
    // True when a recording's cut-off last line was left out.
    bool DroppedCutOffLine() const { return m_droppedCutOff; }

    // The lines of one frame's events in this format, in the order the frame received them.
    static std::string FormatFrame(int64_t frame, const PlatformEvents& events);
    // The frame-time line; either value may be left out.
    static std::string FormatFrameTime(int64_t frame, std::optional<double> dt, std::optional<double> clock);
    static std::string FormatScreen(int64_t frame, Vec2i size);
    static std::string FormatDrainCut(int64_t frame, const BudgetCuts::Cut& cut);

private:
    struct FrameClock
    {
        std::optional<double> dt;
        std::optional<double> clock;
    };
    std::map<int64_t, PlatformEvents> m_frames;
    std::map<int64_t, FrameClock> m_clocks;
    std::map<int64_t, Vec2i> m_screens;
    std::map<int64_t, std::vector<BudgetCuts::Cut>> m_cuts;
    int64_t m_lastFrame = -1;
    bool m_droppedCutOff = false;
    size_t m_lines = 0;
    nlohmann::json m_start;
    nlohmann::json m_summary;
};
} // namespace Engine
