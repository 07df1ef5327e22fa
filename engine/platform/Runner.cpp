/*
 * Runs the game frame by frame on a Platform, headless or in a window, and reports how the run
 * went. Modules register hooks in one shared Hooks object; RunHeadless and RunWindow then set the
 * seed and start time, make the platform, attach audio, open an optional recording, and go through
 * Start, Frame, Quit and Summary in that order. A headless run can take its options, files and
 * length from a recorded script, and then compares its summary with the recorded one.
 */
#include "engine/platform/Runner.h"

#include "engine/core/Application.h"
#include "engine/core/BudgetCuts.h"
#include "engine/core/Input.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/InputScript.h"
#include "engine/platform/SessionRecord.h"
#include "engine/platform/VideoDevice.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

namespace Engine
{
namespace
{
// Setups, summary fields and input sources accumulate; the other hooks hold one function each, and
// a later registration replaces it. An empty single hook means this build lacks that ability, so
// callers test it before use.
struct Hooks
{
    std::vector<Runner::WorldSetup> setups;
    Runner::WindowFactory window;
    Runner::VideoFactory offscreen;
    Runner::ScreenshotHandler screenshot;
    Runner::AudioFactory audio;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> summary;
    std::vector<Runner::InputSource> inputSources;
};

#ifdef TOLLBROOK_BUILD
constexpr const char* BUILD = TOLLBROOK_BUILD;
#else
constexpr const char* BUILD = "unknown";
#endif

// Bounds only a length taken from a recording; frames given in the options are not tested against
// it.
constexpr int64_t MAX_REPLAY_FRAMES = 24LL * 60 * 60 * 60; // a day at 60 frames a second

// The start line of a recording: what the run starts from, on any platform.
bool StartLine(const RunOptions& o, Platform& platform, int64_t utcStart, nlohmann::json& start,
               std::string& error)
{
    const Vec2i screen = platform.ScreenSize();
    // The audio name comes from the device on the platform, so SetAudio has to run before this.
    // Likewise "offline" is read from Application rather than from the options.
    start = {{"seed", o.seed},
             {"scene", o.firstScene},
             {"screen", {screen.x, screen.y}},
             {"utcStart", utcStart},
             {"offline", Application::InternetReachability() == NetworkReachability::NotReachable},
             {"build", BUILD},
             {"platform", platform.Name()},
             {"audio", platform.Audio() ? platform.Audio()->Name() : "none"}};
    // An option that wasn't given leaves no key, which TakeRecordedStart reads back as an empty
    // string.
    for (const char* name : {"level", "ads", "safe-area"})
        if (LaunchOptions::Has(name)) start[name] = LaunchOptions::Get(name);
    nlohmann::json files;
    if (!SnapshotDataDir(files, error)) return false;
    start["files"] = files;
    return true;
}

std::string ScreenText(Vec2i s)
{
    return std::to_string(s.x) + "x" + std::to_string(s.y);
}

// A recorded session replays as it started: its options, its data folder's files, and as many
// frames as it ran. False with `error` for an option the command line gave that contradicts it.
bool TakeRecordedStart(const InputScript& script, RunOptions& o, int64_t& utcStart, std::string& error)
{
    const nlohmann::json& start = script.RecordedStart();
    // The typed reads below throw when a value has the wrong kind or "screen" has fewer than two
    // elements; the catch turns that into an ordinary refusal.
    try
    {
        // Another build may well replay differently; that is worth knowing, not a reason to refuse.
        if (start.contains("build") && start["build"] != BUILD)
            std::fprintf(stderr, "note: recorded with build %s, replayed with %s\n",
                         start["build"].dump().c_str(), BUILD);
        for (const char* name : {"level", "ads", "safe-area"})
        {
            // A missing key counts as "". So a recording without "level" refuses a run given
            // --level 3, while a recorded "3" with no --level on the command line is set as the
            // option below.
            const std::string want = start.contains(name) ? start[name].get<std::string>() : "";
            if (LaunchOptions::Has(name) && LaunchOptions::Get(name) != want)
            {
                error = std::string("--") + name + " \"" + LaunchOptions::Get(name) +
                        "\" contradicts the recording's \"" + want + "\"";
                return false;
            }
            if (!want.empty()) LaunchOptions::Set(name, want);
        }
        if (LaunchOptions::Has("bot"))
        {
            error =
                "--bot: a recorded session replays without the autoplayer (its events are in the recording)";
            return false;
        }
        // Refused in one direction only: a session recorded offline needs no flag, because
        // o.offline is taken from the recording further down.
        if (o.offline && !start.value("offline", false))
        {
            error = "--offline contradicts the recording";
            return false;
        }
        // Missing keys fall back to seed 0, scene 0 and the screen and start time this run already
        // has.
        const uint64_t seed = start.value("seed", uint64_t{0});
        const int scene = start.value("scene", 0);
        const nlohmann::json screenJson = start.value("screen", nlohmann::json{o.screen.x, o.screen.y});
        const Vec2i screen{screenJson.at(0).get<int>(), screenJson.at(1).get<int>()};
        const int64_t utc = start.value("utcStart", utcStart);
        // Only options in o.given can contradict; a default that differs is simply overwritten
        // below. The error text doubles as the result, so the || chain stops at the first
        // conflict: --seed 7 against a recorded 5 gives "--seed 7 contradicts the recording's 5".
        auto contradicts =
            [&](const char* name, bool differs, const std::string& given, const std::string& want)
        {
            if (o.given.count(name) && differs)
                error = std::string("--") + name + " " + given + " contradicts the recording's " + want;
            return !error.empty();
        };
        if (contradicts("seed", o.seed != seed, std::to_string(o.seed), std::to_string(seed)) ||
            contradicts("scene", o.firstScene != scene, std::to_string(o.firstScene),
                        std::to_string(scene)) ||
            contradicts("screen", o.screen != screen, ScreenText(o.screen), ScreenText(screen)) ||
            contradicts("utc-start", o.utcStartTicks && *o.utcStartTicks != utc,
                        std::to_string(o.utcStartTicks.value_or(0)), std::to_string(utc)))
            return false;
        // Both limits are inclusive: 16x16 and 16384x16384 pass. These checks come before the
        // assignments, so a refused start leaves these fields of `o` as they were.
        if (screen.x < 16 || screen.y < 16 || screen.x > 16384 || screen.y > 16384)
        {
            error = "the recording's \"screen\" " + ScreenText(screen) + " is not a screen size";
            return false;
        }
        if (utc <= 0)
        {
            error = "the recording's \"utcStart\" " + std::to_string(utc) + " is not a time";
            return false;
        }
        o.seed = seed;
        o.firstScene = scene;
        o.screen = screen;
        o.offline = start.value("offline", false);
        utcStart = utc;
    }
    catch (const nlohmann::json::exception&)
    {
        error = "the recording's \"start\" line has a value of the wrong kind";
        return false;
    }
    // A frame count given in the options wins, so a replay can be cut short. Otherwise the
    // recorded summary decides, and without one the last scripted frame does: frames count from 0,
    // so a last frame of 41 means 42 frames.
    if (!o.frames)
    {
        const nlohmann::json& summary = script.RecordedSummary();
        o.frames = summary.is_object() && summary.contains("frames") && summary["frames"].is_number_integer()
                       ? summary["frames"].get<int64_t>()
                       : script.LastFrame() + 1;
        if (*o.frames < 0 || *o.frames > MAX_REPLAY_FRAMES)
        {
            error = "the recording's \"frames\" " + std::to_string(*o.frames) + " is not a run's length";
            return false;
        }
    }
    // Comes last, so a recording refused by one of the checks above never gets as far as the data
    // folder.
    return RestoreDataDir(start.value("files", nlohmann::json::object()), error);
}

// The object is built on the first call, so hooks registered during static initialisation in other
// .cpp files find it ready whatever order those files start in.
Hooks& GetHooks()
{
    static Hooks hooks;
    return hooks;
}
} // namespace

void Runner::AddWorldSetup(WorldSetup setup)
{
    GetHooks().setups.push_back(std::move(setup));
}
void Runner::AddInputSource(InputSource source)
{
    GetHooks().inputSources.push_back(std::move(source));
}
void Runner::RegisterWindowPlatform(WindowFactory factory)
{
    GetHooks().window = std::move(factory);
}
void Runner::RegisterOffscreenVideo(VideoFactory factory)
{
    GetHooks().offscreen = std::move(factory);
}
void Runner::RegisterScreenshotHandler(ScreenshotHandler handler)
{
    GetHooks().screenshot = std::move(handler);
}
void Runner::RegisterAudioDevice(AudioFactory factory)
{
    GetHooks().audio = std::move(factory);
}

// Registering a name again swaps its function but keeps its place in the output. Fields are
// written after the built-in ones, so a field called "frames" would replace the built-in value.
void Runner::AddSummaryField(const std::string& name, std::function<nlohmann::json()> value)
{
    for (auto& [n, f] : GetHooks().summary)
        if (n == name)
        {
            f = std::move(value);
            return;
        }
    GetHooks().summary.emplace_back(name, std::move(value));
}

// Keeps a reference only, so the platform must outlive the runner.
Runner::Runner(Platform& platform) : m_platform(platform) {}

// The world goes first, while Application still has the platform, so anything torn down with it
// can still reach the platform through Application.
Runner::~Runner()
{
    m_world.reset();
    Application::SetPlatform(nullptr);
}

// Set-up hooks run in the order added, on the new world and before the scene loads into it. On
// failure the world is kept: both run functions carry on with it when Application::BuildFailure()
// has a reason to show.
bool Runner::Start(int firstScene, std::string& error)
{
    Application::SetPlatform(&m_platform);
    m_world = std::make_unique<World>();
    for (auto& setup : GetHooks().setups)
        setup(*m_world, m_platform);
    if (!SceneManager::LoadSceneNow(firstScene))
    {
        error = "can't load scene " + std::to_string(firstScene) + " (" +
                SceneManager::ScenePath(firstScene) + ")";
        return false;
    }
    return true;
}

// Needs a world, so Start must have run. Input and notifications are settled before Step, so the
// world sees one consistent state for the whole frame.
bool Runner::Frame(double unscaledDelta)
{
    // The platform clock at the frame's start is the frame's real time.
    const double now = m_platform.Now();
    BudgetCuts::BeginFrame(m_frame);
    // Phase 1: platform events and input.
    PlatformEvents ev;
    m_platform.PollEvents(ev);
    // Sources append to the platform's events before the recorder sees them, so a recording
    // already holds what they added. That is why a replay refuses --bot: the same presses would
    // come twice.
    for (const InputSource& source : GetHooks().inputSources)
        source(ev);
    if (m_recorder) m_recorder->BeginFrame(m_frame, ev, unscaledDelta, now, m_platform.ScreenSize());
    Input::BeginFrame(ev.pointers, ev.backKey);
    if (ev.reachabilityChanged) Application::SetOnline(ev.online);
    // The platform may report a change that leaves the state as it was; comparing with Application
    // keeps such a report from being broadcast. The new state is stored first, so a handler that
    // asks Application gets the new answer.
    if (ev.focusChanged && ev.hasFocus != Application::HasFocus())
    {
        Application::SetFocus(ev.hasFocus);
        m_world->BroadcastApplicationFocus(ev.hasFocus);
    }
    if (ev.pauseChanged && ev.paused != Application::IsPaused())
    {
        Application::SetPaused(ev.paused);
        m_world->BroadcastApplicationPause(ev.paused);
    }
    // Latched in a member, and the frame still runs to its end: the quitting frame is stepped,
    // recorded and counted.
    if (ev.quitRequested) m_quitRequested = true;
    m_world->Step(unscaledDelta, now);
    // Must follow Step, so that cuts made during the step are in this frame's record.
    if (m_recorder) m_recorder->EndFrame(m_frame, BudgetCuts::FrameCuts());
    ++m_frame;
    return !m_quitRequested && !Application::QuitRequested();
}

void Runner::Quit()
{
    // The flag is set before the broadcast, so a handler that calls Quit again returns here
    // instead of starting a second round.
    if (m_quitDelivered || !m_world) return;
    m_quitDelivered = true;
    m_world->BroadcastApplicationQuit();
}

// Uses ordered_json so fields print in the order they are set; the plain json type would sort them
// by name.
nlohmann::ordered_json Runner::Summary(int64_t frames)
{
    nlohmann::ordered_json s = nlohmann::ordered_json::object();
    s["frames"] = frames;
    s["scene"] = SceneManager::ActiveSceneIndex();
    s["errors"] = Log::ErrorCount();
    s["warnings"] = Log::WarningCount();
    for (auto& [name, value] : GetHooks().summary)
        s[name] = value();
    return s;
}

// Returns 2 when the script, the frame count or the recording can't be used, 1 when the renderer,
// scene or screenshot fails, and 0 otherwise. A replay that differs from its recording is reported
// in the summary but doesn't change the code.
int Runner::RunHeadless(const RunOptions& options)
{
    // A copy, because TakeRecordedStart overwrites options with the recorded ones.
    RunOptions o = options;
    // These classes hold state for the whole process. They are reset before the script is read,
    // since BudgetCuts::Replay and SetOnline below then put in this run's values.
    Time::Reset();
    int64_t utcStart = o.utcStartTicks ? *o.utcStartTicks : Time::WallClockUtcTicks();
    Application::Reset();
    BudgetCuts::Reset();

    InputScript script;
    std::string error;
    if (!o.scriptPath.empty())
    {
        if (!script.LoadFile(o.scriptPath, error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        // A script without a start object runs with the options as given and must have --frames.
        if (script.RecordedStart().is_object() && !TakeRecordedStart(script, o, utcStart, error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        if (script.DroppedCutOffLine())
            std::fprintf(stderr,
                         "%s: the last line is cut off (the session ended while writing it); the "
                         "frames before it replay\n",
                         o.scriptPath.c_str());
        // The script's budget cuts, and no others (the virtual clock never cuts one anyway).
        BudgetCuts::Replay(script.DrainCuts());
    }
    if (!o.frames)
    {
        std::fprintf(stderr, "error: --frames is required (only a recorded --script knows its own length)\n");
        return 2;
    }
    // Seed, start time and online state are applied only now, after a recording has had its chance
    // to replace them.
    Random::InitState(o.seed);
    Time::SetUtcStartTicks(utcStart);
    Application::SetOnline(!o.offline);

    HeadlessPlatform platform(o.screen);
    // Copied out here because the script is moved into the platform on the next line.
    const nlohmann::json recorded = script.RecordedSummary(); // what a replay compares with
    if (!o.scriptPath.empty()) platform.SetScript(std::move(script));
    if (!o.screenshotPath.empty())
    {
        // Checked before the first frame, so a long run doesn't end only to find it can't draw.
        if (!GetHooks().offscreen || !GetHooks().screenshot)
        {
            std::fprintf(stderr, "error: this build has no renderer for --screenshot\n");
            return 1;
        }
        auto video = GetHooks().offscreen(o.screen, error);
        if (!video)
        {
            std::fprintf(stderr, "error: can't make an off-screen GL context: %s\n", error.c_str());
            return 1;
        }
        platform.SetVideo(std::move(video));
    }
    if (GetHooks().audio) platform.SetAudio(GetHooks().audio(true));

    std::unique_ptr<SessionRecorder> recorder;
    if (!o.recordPath.empty())
    {
        nlohmann::json start;
        // A failed StartLine leaves the recorder null, so the one test below covers both failures.
        if (StartLine(o, platform, utcStart, start, error))
            recorder = SessionRecorder::Open(o.recordPath, start, error);
        if (!recorder)
        {
            std::fprintf(stderr, "error: --record: %s\n", error.c_str());
            return 2;
        }
    }

    // Declared after the platform and the recorder, so it is destroyed before them on every return
    // path; it holds a reference to one and a raw pointer to the other.
    Runner runner(platform);
    runner.RecordTo(recorder.get());
    if (!runner.Start(o.firstScene, error))
    {
        // A scene that fails to build runs on with the reason on screen, as in the window, and
        // the run then exits 1 naming it; anything else ends the run here.
        if (Application::BuildFailure().empty())
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
    }
    // No EndFrame has come before the first frame, so its length is asked for directly.
    double dt = platform.FrameTime();
    // With 3 frames this runs frames 0, 1 and 2 and leaves FrameCount() at 3. With 0 nothing is
    // stepped, yet the screenshot and the summary still follow.
    while (runner.FrameCount() < *o.frames)
    {
        const bool goOn = runner.Frame(dt);
        dt = platform.EndFrame(60);
        if (!goOn) break;
    }
    int code = 0;
    if (!o.screenshotPath.empty())
    {
        // Taken before Quit, so the picture shows the world before its quit handlers have run.
        if (!GetHooks().screenshot(runner.GetWorld(), o.screenshotPath, error))
        {
            std::fprintf(stderr, "error: screenshot failed: %s\n", error.c_str());
            code = 1;
        }
    }
    runner.Quit();
    // Follows Quit, so errors and warnings logged by quit handlers are counted.
    nlohmann::ordered_json summary = Summary(runner.FrameCount());
    // The recorder gets the summary before "replay" is added, so a recording made during a replay
    // holds only the run's own fields. Dumping and parsing turns the ordered type into the plain
    // one the recorder and the comparison take.
    if (recorder) recorder->Summary(nlohmann::json::parse(summary.dump()));
    if (recorded.is_object())
    {
        // Null means no difference, which makes "matches" true.
        const nlohmann::json firstDifference =
            FirstSummaryDifference(recorded, nlohmann::json::parse(summary.dump()));
        summary["replay"] = {{"matches", firstDifference.is_null()}, {"firstDifference", firstDifference}};
    }
    const std::string line = summary.dump();
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (!Application::BuildFailure().empty())
    {
        std::fprintf(stderr, "error: %s\n", Application::BuildFailure().c_str());
        code = 1;
    }
    return code;
}

// Unlike RunHeadless this reads no script and has no frame limit: it runs until Frame returns
// false. A scene that failed to build still returns 1 after the player quits.
int Runner::RunWindow(const RunOptions& o)
{
    if (!GetHooks().window)
    {
        std::fprintf(stderr, "error: this build has no window platform\n");
        return 1;
    }
    Random::InitState(o.seed);
    // UTC now is the start plus the platform clock, as in a headless run (and its replay).
    const int64_t utcStart = o.utcStartTicks ? *o.utcStartTicks : Time::WallClockUtcTicks();
    Time::SetUtcStartTicks(utcStart);
    std::string error;
    std::unique_ptr<Platform> platform = GetHooks().window(o.screen, error);
    if (!platform)
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    if (GetHooks().audio) platform->SetAudio(GetHooks().audio(false));
    std::unique_ptr<SessionRecorder> recorder;
    if (!o.recordPath.empty())
    {
        nlohmann::json start;
        // Audio is attached by now, so the start line names the real device.
        if (StartLine(o, *platform, utcStart, start, error))
            recorder = SessionRecorder::Open(o.recordPath, start, error);
        if (!recorder)
        {
            std::fprintf(stderr, "error: --record: %s\n", error.c_str());
            return 2;
        }
    }
    Runner runner(*platform);
    runner.RecordTo(recorder.get());
    const bool started = runner.Start(o.firstScene, error);
    if (!started)
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        // The window stays with the reason on it (see Application::BuildFailed) until the player quits.
        if (Application::BuildFailure().empty()) return 1;
    }
    // Nothing has been measured before the first frame, so it gets the headless frame length.
    double dt = HeadlessPlatform::FRAME_TIME;
    // A target rate of 0 or less means 60. Once Frame returns false EndFrame isn't called, so the
    // last frame is not presented.
    while (runner.Frame(dt))
        dt = platform->EndFrame(Time::TargetFrameRate() > 0 ? Time::TargetFrameRate() : 60);
    runner.Quit();
    if (recorder) recorder->Summary(nlohmann::json::parse(Summary(runner.FrameCount()).dump()));
    return started ? 0 : 1;
}
} // namespace Engine
