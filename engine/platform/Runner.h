// The program shell's frame loop: builds the world, loads the boot scene and runs frames on a
// platform (phase 1: platform events into Input and the application notifications; then the
// world's Step). Engine modules plug in through the hooks below, registered from their own
// .cpp files, so the runner needs to know none of them.
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace Engine
{
class World;
class SessionRecorder;

struct RunOptions
{
    std::optional<int64_t> frames; // headless: frames 0 .. frames-1; none: a recorded script's own length
    std::string scriptPath;        // headless input script (JSON lines)
    uint64_t seed = 0;
    Vec2i screen{540, 960};     // [px]
    std::string screenshotPath; // headless: render the last frame off-screen to this PNG
    bool offline = false;
    std::optional<int64_t> utcStartTicks;
    int firstScene = 0;
    std::string recordPath; // write the session as an input script that replays it
    // Options given on the command line ("seed", "screen", "scene"): a recorded script supplies
    // the others, and refuses these where they contradict it.
    std::set<std::string> given;
};

class Runner
{
public:
    explicit Runner(Platform& platform);
    ~Runner();

    // Makes the world, runs the world set-up hooks and loads `firstScene` at once.
    bool Start(int firstScene, std::string& error);
    // One frame with the given unscaled frame time [s]. False once a quit was requested.
    bool Frame(double unscaledDelta);
    // Writes every frame's events (after the input sources) and what else it took from the
    // machine to `recorder`.
    void RecordTo(SessionRecorder* recorder) { m_recorder = recorder; }
    // Frames run so far.
    int64_t FrameCount() const { return m_frame; }
    // Delivers the quit notification (once).
    void Quit();
    World& GetWorld() { return *m_world; }
    Platform& GetPlatform() { return m_platform; }

    // ---- hooks ----
    using WorldSetup = std::function<void(World&, Platform&)>;
    static void AddWorldSetup(WorldSetup setup);
    using WindowFactory = std::function<std::unique_ptr<Platform>(Vec2i size, std::string& error)>;
    static void RegisterWindowPlatform(WindowFactory factory);
    // Off-screen GL for `run --screenshot`, and the screenshot itself (renders now, writes PNG).
    using VideoFactory = std::function<std::unique_ptr<class VideoDevice>(Vec2i size, std::string& error)>;
    static void RegisterOffscreenVideo(VideoFactory factory);
    using ScreenshotHandler = std::function<bool(World&, const std::string& path, std::string& error)>;
    static void RegisterScreenshotHandler(ScreenshotHandler handler);
    using AudioFactory = std::function<std::unique_ptr<class AudioDevice>(bool headless)>;
    static void RegisterAudioDevice(AudioFactory factory);
    // Extra input for phase 1, after the platform's own events, on every platform: a source adds
    // pointer events as a finger would (the autoplayer). Sources run in the order added.
    using InputSource = std::function<void(PlatformEvents& events)>;
    static void AddInputSource(InputSource source);
    // Fields the game adds to the run summary ("state", "level", ...).
    static void AddSummaryField(const std::string& name, std::function<nlohmann::json()> value);

    static nlohmann::ordered_json Summary(int64_t frames);

    // The whole headless run; prints the summary line on stdout. Returns the exit code.
    static int RunHeadless(const RunOptions& options);
    // The game in a window; returns the exit code (1 with a one-line error without a display).
    static int RunWindow(const RunOptions& options);

private:
    Platform& m_platform;
    std::unique_ptr<World> m_world;
    bool m_quitDelivered = false;
    bool m_quitRequested = false;
    SessionRecorder* m_recorder = nullptr;
    int64_t m_frame = 0;
};
} // namespace Engine
