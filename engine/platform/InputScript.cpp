/*
 * Turns JSON lines into per-frame tables and writes the same lines back out. Parse clears the
 * object, reads line by line through ReadLine, checks the fields and files them by frame number in
 * ordered maps for events, clocks, screens and drain cuts. The lookups then answer from those maps
 * and change nothing, so a script is parsed once and queried frame by frame. The Format functions
 * are the other direction: what they write is meant to pass Parse's checks and give the same
 * values again.
 */
#include "engine/platform/InputScript.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Engine
{
using nlohmann::json;

namespace
{
enum class LineRead
{
    Line,
    End,
    TooLong
};

// One line without its '\n'; never holds more than `limit` bytes. `ended`: the line had its '\n'.
LineRead ReadLine(std::istream& in, std::string& line, std::size_t limit, bool& ended)
{
    line.clear();
    ended = false;
    // Reads the stream's buffer directly, so the stream's own eof and fail flags stay as they
    // were; the return value is what tells the caller that input ended.
    std::streambuf* buf = in.rdbuf();
    for (;;)
    {
        const int c = buf->sbumpc();
        // Text before the end of input still counts as a line, with `ended` left false. Input that
        // ends in '\n' gives End on the next call, not an extra empty line.
        if (c == std::char_traits<char>::eof()) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n')
        {
            ended = true;
            return LineRead::Line;
        }
        // Checked after the '\n' test: 65536 bytes followed by '\n' pass, and a 65537th byte is
        // refused. Input without line ends therefore can't fill memory.
        if (line.size() >= limit) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}
} // namespace

bool InputScript::Parse(const std::string& text, const std::string& sourceName, std::string& error)
{
    std::istringstream in(text);
    return Parse(in, sourceName, error);
}

bool InputScript::Parse(std::istream& in, const std::string& sourceName, std::string& error)
{
    // Everything from an earlier parse goes first, or its frames would mix with the new ones and
    // trip the duplicate checks. After a failure the tables hold the lines read up to the bad one,
    // so use them only when Parse returned true.
    m_frames.clear();
    m_clocks.clear();
    m_screens.clear();
    m_cuts.clear();
    m_lastFrame = -1;
    m_droppedCutOff = false;
    m_lines = 0;
    m_start = nullptr;
    m_summary = nullptr;
    std::string line;
    int lineNo = 0;
    std::size_t total = 0;
    // Returns false so that a check can report and leave in one statement. The line number counts
    // from 1, blank lines included, and matches what an editor shows.
    auto fail = [&](const std::string& what)
    {
        error = sourceName + ":" + std::to_string(lineNo) + ": " + what;
        return false;
    };
    for (;;)
    {
        bool ended = false;
        const LineRead read = ReadLine(in, line, MAX_LINE_BYTES, ended);
        if (read == LineRead::End) break;
        ++lineNo;
        if (read == LineRead::TooLong) return fail("too long (a line holds at most 64 KB)");
        // The extra 1 stands for the '\n'. Blank lines thus use up the budget too, and an endless
        // run of them ends at the script limit instead of looping on.
        total += line.size() + 1;
        if (total > MAX_SCRIPT_BYTES) return fail("too long (a script holds at most 16 MB)");
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        json j;
        try
        {
            j = json::parse(line);
        }
        catch (const json::parse_error&)
        {
            // A recording's last line cut off where the session was killed: the frames before it
            // replay.
            if (!ended && m_start.is_object())
            {
                // Both conditions matter: a line that has its '\n' was written whole and is simply
                // wrong, and a script without a "start" is no recording, so its broken last line
                // is still an error.
                m_droppedCutOff = true;
                break;
            }
            return fail("not a JSON object");
        }
        if (!j.is_object()) return fail("not a JSON object");
        // A "start" or "summary" next to another key isn't taken here; it goes on to the event
        // checks and is refused there.
        if (j.size() == 1 && (j.contains("start") || j.contains("summary")))
        {
            const bool start = j.contains("start");
            const json& value = start ? j["start"] : j["summary"];
            if (!value.is_object())
                return fail(std::string("\"") + (start ? "start" : "summary") + "\" must be an object");
            // Blank lines count, so one above "start" is enough to refuse it. The same test rules
            // out a second "start".
            if (start && (lineNo != 1 || !m_frames.empty())) return fail("\"start\" must be the first line");
            if (!start && !m_summary.is_null()) return fail("a second \"summary\" line");
            (start ? m_start : m_summary) = value;
            continue;
        }
        // Blank lines after the summary were skipped above and do no harm.
        if (!m_summary.is_null()) return fail("an event after the \"summary\" line");
        // A whole number in JSON's sense: 12 passes, 12.0 is a floating-point value and is
        // refused.
        if (!j.contains("frame") || !j["frame"].is_number_integer() || j["frame"].get<int64_t>() < 0)
            return fail("\"frame\" must be a whole number of 0 or more");
        const int64_t frame = j["frame"].get<int64_t>();
        const std::string at = " for frame " + std::to_string(frame);
        // Makes the entry even when the line holds just a "dt", "clock", "screen" or "drainCut",
        // so HasEventsAfter counts such frames as well.
        PlatformEvents& ev = m_frames[frame];
        int kinds = 0;
        for (auto& [key, value] : j.items())
        {
            // These keys describe another key on the line and are no event by themselves:
            // {"frame":5,"x":1} leaves `kinds` at 0 and fails below. A line may hold several
            // kinds, as with "dt" and "clock" together.
            if (key == "frame" || key == "x" || key == "y" || key == "id" || key == "call") continue;
            ++kinds;
            if (key == "dt" || key == "clock")
            {
                const bool dt = key == "dt";
                if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0 ||
                    (dt && value.get<double>() > MAX_FRAME_TIME))
                    return fail(dt ? "\"dt\" must be a frame time from 0 to 60 seconds"
                                   : "\"clock\" must be a time of 0 seconds or more");
                // "dt" and "clock" have separate slots, so they may come on two lines of the same
                // frame; a second value for one slot is refused rather than overwriting the first.
                std::optional<double>& slot = dt ? m_clocks[frame].dt : m_clocks[frame].clock;
                if (slot) return fail("a second \"" + key + "\"" + at);
                slot = value.get<double>();
            }
            else if (key == "screen")
            {
                // Type and length are tested before the elements are read, and the range before
                // narrowing to int: 4294967312 would turn into 16 in 32 bits and pass if tested
                // afterwards.
                if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() ||
                    !value[1].is_number_integer() || value[0].get<int64_t>() < 16 ||
                    value[1].get<int64_t>() < 16 || value[0].get<int64_t>() > 16384 ||
                    value[1].get<int64_t>() > 16384)
                    return fail("\"screen\" must be [width, height] in pixels, each from 16 to 16384");
                if (m_screens.count(frame)) return fail("a second \"screen\"" + at);
                m_screens[frame] = {value[0].get<int>(), value[1].get<int>()};
            }
            else if (key == "drainCut")
            {
                if (!value.is_number_integer() || value.get<int64_t>() < 1)
                    return fail("\"drainCut\" must be a whole number of events, 1 or more");
                // Without "call" the cut belongs to call 0, the frame's first drain.
                BudgetCuts::Cut cut{0, value.get<int64_t>()};
                if (j.contains("call"))
                {
                    if (!j["call"].is_number_integer() || j["call"].get<int64_t>() < 0 ||
                        j["call"].get<int64_t>() > 1000)
                        return fail("\"call\" must be a whole number from 0 to 1000");
                    cut.call = j["call"].get<int>();
                }
                std::vector<BudgetCuts::Cut>& cuts = m_cuts[frame];
                // One cut per call: a frame may hold cuts for calls 0 and 1, but not two for call
                // 0.
                for (const BudgetCuts::Cut& c : cuts)
                    if (c.call == cut.call) return fail("a second \"drainCut\"" + at + " and call");
                cuts.push_back(cut);
            }
            else if (key == "pointer")
            {
                if (!value.is_string()) return fail("\"pointer\" must be \"down\", \"move\" or \"up\"");
                const std::string action = value.get<std::string>();
                PointerEvent p;
                if (action == "down")
                    p.type = PointerEvent::Type::Down;
                else if (action == "move")
                    p.type = PointerEvent::Type::Move;
                else if (action == "up")
                    p.type = PointerEvent::Type::Up;
                else
                    return fail("unknown pointer action \"" + action + "\" (down, move or up)");
                if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number())
                    return fail("a pointer event needs numbers \"x\" and \"y\"");
                p.position = {j["x"].get<float>(), j["y"].get<float>()};
                if (j.contains("id"))
                {
                    if (!j["id"].is_number_integer()) return fail("\"id\" must be a whole number");
                    p.id = j["id"].get<int>();
                }
                // Appended in file order, which is the order the frame receives them in.
                ev.pointers.push_back(p);
            }
            else if (key == "key")
            {
                // A value of another type compares unequal without throwing, so 5 is reported as
                // an unknown key too.
                if (value != "back") return fail("unknown key " + value.dump() + " (only \"back\")");
                ev.backKey = true;
            }
            else if (key == "focus" || key == "pause" || key == "online" || key == "quit")
            {
                if (!value.is_boolean()) return fail("\"" + key + "\" must be true or false");
                const bool b = value.get<bool>();
                if (key == "focus")
                {
                    // The changed flag is separate from the value, since losing focus is as much
                    // an event as gaining it. If a frame has several such lines, the last one
                    // wins.
                    ev.focusChanged = true;
                    ev.hasFocus = b;
                }
                else if (key == "pause")
                {
                    ev.pauseChanged = true;
                    ev.paused = b;
                }
                else if (key == "online")
                {
                    ev.reachabilityChanged = true;
                    ev.online = b;
                }
                else
                    ev.quitRequested = ev.quitRequested || b;
            }
            else
                return fail("unknown field \"" + key + "\"");
        }
        if (kinds == 0)
            return fail("no event on this line (pointer, key, focus, pause, online, quit, dt, clock, "
                        "screen or drainCut)");
        // Tested after the loop because the loop skips "call" without knowing whether a "drainCut"
        // is on the line.
        if (j.contains("call") && !j.contains("drainCut")) return fail("\"call\" belongs to a \"drainCut\"");
        // Lines may name frames in any order, hence the maximum. "start", "summary" and blank
        // lines don't reach the count.
        m_lastFrame = std::max(m_lastFrame, frame);
        ++m_lines;
    }
    return true;
}

bool InputScript::LoadFile(const std::string& path, std::string& error)
{
    // Binary mode keeps the bytes as they are on disk, so the size limits count file bytes on
    // Windows as well; a '\r' before '\n' is plain whitespace to JSON.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": can't read the input script";
        return false;
    }
    return Parse(in, path, error);
}

std::string InputScript::FormatFrame(int64_t frame, const PlatformEvents& ev)
{
    std::string out;
    auto line = [&](json j)
    {
        // Starts from the frame number and merges the event's fields in, giving one complete line
        // per event.
        json withFrame = {{"frame", frame}};
        withFrame.update(j);
        out += withFrame.dump() + "\n";
    };
    for (const PointerEvent& p : ev.pointers)
    {
        const char* action = p.type == PointerEvent::Type::Down   ? "down"
                             : p.type == PointerEvent::Type::Move ? "move"
                                                                  : "up";
        // Floats are written in full (the shortest form that reads back the same float).
        line({{"pointer", action}, {"x", p.position.x}, {"y", p.position.y}, {"id", p.id}});
    }
    if (ev.backKey) line({{"key", "back"}});
    if (ev.focusChanged) line({{"focus", ev.hasFocus}});
    if (ev.pauseChanged) line({{"pause", ev.paused}});
    if (ev.reachabilityChanged) line({{"online", ev.online}});
    // A false quit would say nothing, so just the true one is written.
    if (ev.quitRequested) line({{"quit", true}});
    return out;
}

std::string InputScript::FormatFrameTime(int64_t frame, std::optional<double> dt, std::optional<double> clock)
{
    // nlohmann writes a double in the shortest form that reads back the same double.
    json j = {{"frame", frame}};
    if (dt) j["dt"] = *dt;
    if (clock) j["clock"] = *clock;
    return j.dump() + "\n";
}

std::string InputScript::FormatScreen(int64_t frame, Vec2i size)
{
    // The inner pair starts with a number, so the JSON library makes it an array such as
    // [600,1000] and not a key with a value.
    return json{{"frame", frame}, {"screen", {size.x, size.y}}}.dump() + "\n";
}

std::string InputScript::FormatDrainCut(int64_t frame, const BudgetCuts::Cut& cut)
{
    json j = {{"frame", frame}, {"drainCut", cut.after}};
    // Left out for call 0 because Parse assumes 0 when the key is missing.
    if (cut.call != 0) j["call"] = cut.call;
    return j.dump() + "\n";
}

std::optional<double> InputScript::FrameTimeFor(int64_t frame) const
{
    const auto it = m_clocks.find(frame);
    // A frame that has just a "clock" is in the map with an empty `dt`, and the caller sees the
    // same as for a frame with no line.
    return it == m_clocks.end() ? std::nullopt : it->second.dt;
}

std::optional<double> InputScript::ClockFor(int64_t frame) const
{
    const auto it = m_clocks.find(frame);
    return it == m_clocks.end() ? std::nullopt : it->second.clock;
}

std::optional<Vec2i> InputScript::ScreenAt(int64_t frame) const
{
    // Finds a size just at the frame that names it; the caller has to keep the last one for the
    // frames that follow, as HeadlessPlatform does in m_screen.
    const auto it = m_screens.find(frame);
    return it == m_screens.end() ? std::nullopt : std::optional<Vec2i>(it->second);
}

PlatformEvents InputScript::EventsFor(int64_t frame) const
{
    auto it = m_frames.find(frame);
    return it == m_frames.end() ? PlatformEvents{} : it->second;
}

bool InputScript::HasEventsAfter(int64_t frame) const
{
    // The map is sorted, so its last key is the highest frame. With events at 12 and 900 this is
    // true for 899 and false for 900.
    return !m_frames.empty() && m_frames.rbegin()->first > frame;
}
} // namespace Engine
