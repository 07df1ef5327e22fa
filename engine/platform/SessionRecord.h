// A played session written as an input script that replays it headless (`--record`): the start
// line, each frame's events and what the frame took from the machine beside them (its time, the
// clock, the drawable size, where a real-time budget cut work short), flushed every frame, and
// the summary line at a clean end. Also the data folder's files as the start line keeps them,
// and the comparison a replay makes with the recorded summary.
#pragma once

#include "engine/core/BudgetCuts.h"
#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class SessionRecorder
{
public:
    // Opens (truncates) `path` and writes the start line; `start["screen"]` is the drawable
    // size the first frame sees. nullptr with `error` when the file can't be written.
    static std::unique_ptr<SessionRecorder> Open(const std::string& path, const nlohmann::json& start,
                                                 std::string& error);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Phase 1 of a frame, before its step: the frame's events in the order received, and its
    // unscaled time, its clock reading and drawable size where they differ from what a
    // headless replay would take (1/60 s, the virtual clock, the last size). One write, flushed,
    // so a session killed at any point leaves whole frames only (and the inputs of a frame
    // whose step crashed).
    void BeginFrame(int64_t frame, const PlatformEvents& events, double dt, double clock, Vec2i screen);
    // After the frame's step: where budgeted work stopped short in it.
    void EndFrame(int64_t frame, const std::vector<BudgetCuts::Cut>& cuts);
    // The last line, at a clean end.
    void Summary(const nlohmann::json& summary);

private:
    SessionRecorder() = default;
    void Write(const std::string& lines);

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    Vec2i m_screen{0};
    double m_lastClock = 0.0;
    bool m_first = true;
};

// The data folder's files (the save and the preferences) by name, base64.
bool SnapshotDataDir(nlohmann::json& out, std::string& error);
// Writes recorded files into the data folder, which must be empty or new (never the player's
// own). Names are plain file names: a recording cannot write elsewhere.
bool RestoreDataDir(const nlohmann::json& files, std::string& error);
// The first field (by name) in which a replay's summary differs from the recorded one, every
// field but the log counts, the autoplayer's report and the replay's own; null when they match.
nlohmann::json FirstSummaryDifference(const nlohmann::json& recorded, const nlohmann::json& replayed);
} // namespace Engine
