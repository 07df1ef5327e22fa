#include "engine/platform/Runner.h"

#include "engine/core/Application.h"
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
constexpr char BASE64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(const std::string& bytes)
{
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += BASE64[(n >> 18) & 63];
        out += BASE64[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? BASE64[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? BASE64[n & 63] : '=';
    }
    return out;
}

bool FromBase64(const std::string& text, std::string& out)
{
    out.clear();
    uint32_t n = 0;
    int bits = 0;
    for (char c : text)
    {
        if (c == '=') break;
        const char* at = std::strchr(BASE64, c);
        if (!at || c == 0) return false;
        n = (n << 6) | static_cast<uint32_t>(at - BASE64);
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out += static_cast<char>((n >> bits) & 0xFF);
        }
    }
    return true;
}

// The data folder's files (the save and the preferences) as the session started, by name.
bool SnapshotDataDir(nlohmann::json& out, std::string& error)
{
    out = nlohmann::json::object();
    std::error_code ec;
    const std::filesystem::path dir = Application::DataDir();
    if (!std::filesystem::exists(dir, ec)) return true;
    std::size_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        total += bytes.size();
        if (total > 40 * 1024)
        {
            error = "the data folder holds more than 40 KB; a recording keeps its files in one line";
            return false;
        }
        out[entry.path().filename().string()] = ToBase64(bytes);
    }
    return true;
}

// Writes the recorded files into the replay's data folder, which must be empty or new (never the
// player's own). Names are plain file names: a recording cannot write elsewhere.
bool RestoreDataDir(const nlohmann::json& files, std::string& error)
{
    std::error_code ec;
    const std::filesystem::path dir = Application::DataDir();
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec))
    {
        error = "a recorded session replays into an empty or new data folder (--data-dir), not \"" +
                dir.string() + "\"";
        return false;
    }
    std::filesystem::create_directories(dir, ec);
    if (!files.is_object())
    {
        error = "the recording's \"files\" is not an object";
        return false;
    }
    for (auto& [name, value] : files.items())
    {
        std::string bytes;
        if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
            !value.is_string() || !FromBase64(value.get<std::string>(), bytes))
        {
            error = "the recording's file \"" + name + "\" has a bad name or content";
            return false;
        }
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    return true;
}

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

Runner::Runner(Platform& platform) : m_platform(platform) {}

Runner::~Runner()
{
    m_world.reset();
    Application::SetPlatform(nullptr);
}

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

bool Runner::Frame(double unscaledDelta)
{
    // Phase 1: platform events and input.
    PlatformEvents ev;
    m_platform.PollEvents(ev);
    for (const InputSource& source : GetHooks().inputSources)
        source(ev);
    if (m_record)
    {
        const std::string lines = InputScript::FormatFrame(m_frame, ev);
        std::fputs(lines.c_str(), m_record);
        std::fflush(m_record);
    }
    ++m_frame;
    Input::BeginFrame(ev.pointers, ev.backKey);
    if (ev.reachabilityChanged) Application::SetOnline(ev.online);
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
    if (ev.quitRequested) m_quitRequested = true;
    m_world->Step(unscaledDelta, m_platform.Now());
    return !m_quitRequested && !Application::QuitRequested();
}

void Runner::Quit()
{
    if (m_quitDelivered || !m_world) return;
    m_quitDelivered = true;
    m_world->BroadcastApplicationQuit();
}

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

int Runner::RunHeadless(const RunOptions& o)
{
    Random::InitState(o.seed);
    Time::Reset();
    const int64_t utcStart = o.utcStartTicks ? *o.utcStartTicks : Time::WallClockUtcTicks();
    Time::SetUtcStartTicks(utcStart);
    Application::Reset();
    Application::SetOnline(!o.offline);

    HeadlessPlatform platform(o.screen);
    if (!o.scriptPath.empty())
    {
        InputScript script;
        std::string error;
        if (!script.LoadFile(o.scriptPath, error))
        {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 2;
        }
        platform.SetScript(std::move(script));
    }
    if (!o.screenshotPath.empty())
    {
        if (!GetHooks().offscreen || !GetHooks().screenshot)
        {
            std::fprintf(stderr, "error: this build has no renderer for --screenshot\n");
            return 1;
        }
        std::string error;
        auto video = GetHooks().offscreen(o.screen, error);
        if (!video)
        {
            std::fprintf(stderr, "error: can't make an off-screen GL context: %s\n", error.c_str());
            return 1;
        }
        platform.SetVideo(std::move(video));
    }
    if (GetHooks().audio) platform.SetAudio(GetHooks().audio(true));

    nlohmann::json recorded; // the summary of the session a script replays, if it has one
    if (!o.scriptPath.empty())
    {
        InputScript script;
        std::string ignored;
        if (script.LoadFile(o.scriptPath, ignored)) recorded = script.RecordedSummary();
        const nlohmann::json& start = script.RecordedStart();
        if (start.is_object())
        {
            // A recorded session replays as it started: its options, and its data folder's files.
            std::string error;
            for (const char* name : {"level", "ads", "safe-area"})
            {
                const std::string want = start.contains(name) ? start[name].get<std::string>() : "";
                if (LaunchOptions::Has(name) && LaunchOptions::Get(name) != want)
                {
                    std::fprintf(stderr, "error: --%s \"%s\" contradicts the recording's \"%s\"\n", name,
                                 LaunchOptions::Get(name).c_str(), want.c_str());
                    return 2;
                }
                if (!want.empty()) LaunchOptions::Set(name, want);
            }
            if (LaunchOptions::Has("bot"))
            {
                std::fprintf(stderr, "error: --bot: a recorded session replays without the autoplayer (its "
                                     "events are in the recording)\n");
                return 2;
            }
            if (o.offline != start.value("offline", false) && o.offline)
            {
                std::fprintf(stderr, "error: --offline contradicts the recording\n");
                return 2;
            }
            if (!RestoreDataDir(start.value("files", nlohmann::json::object()), error))
            {
                std::fprintf(stderr, "error: %s\n", error.c_str());
                return 2;
            }
            Random::InitState(start.value("seed", uint64_t{0}));
            Time::SetUtcStartTicks(start.value("utcStart", utcStart));
            Application::SetOnline(!start.value("offline", false));
        }
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> record(nullptr, &std::fclose);
    if (!o.recordPath.empty())
    {
        record.reset(std::fopen(o.recordPath.c_str(), "w"));
        if (!record)
        {
            std::fprintf(stderr, "error: --record: can't write \"%s\"\n", o.recordPath.c_str());
            return 2;
        }
        nlohmann::json start = {{"seed", o.seed},
                                {"scene", o.firstScene},
                                {"screen", {o.screen.x, o.screen.y}},
                                {"utcStart", utcStart},
                                {"offline", o.offline}};
        for (const char* name : {"level", "ads", "safe-area"})
            if (LaunchOptions::Has(name)) start[name] = LaunchOptions::Get(name);
        nlohmann::json files;
        std::string error;
        if (!SnapshotDataDir(files, error))
        {
            std::fprintf(stderr, "error: --record: %s\n", error.c_str());
            return 2;
        }
        start["files"] = files;
        std::fprintf(record.get(), "%s\n", nlohmann::json{{"start", start}}.dump().c_str());
        std::fflush(record.get());
    }

    Runner runner(platform);
    runner.RecordTo(record.get());
    std::string error;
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
    int64_t frames = 0;
    while (frames < o.frames)
    {
        const bool goOn = runner.Frame(HeadlessPlatform::FRAME_TIME);
        platform.EndFrame(60);
        ++frames;
        if (!goOn) break;
    }
    int code = 0;
    if (!o.screenshotPath.empty())
    {
        if (!GetHooks().screenshot(runner.GetWorld(), o.screenshotPath, error))
        {
            std::fprintf(stderr, "error: screenshot failed: %s\n", error.c_str());
            code = 1;
        }
    }
    runner.Quit();
    nlohmann::ordered_json summary = Summary(frames);
    if (record)
    {
        std::fprintf(record.get(), "%s\n",
                     nlohmann::json{{"summary", nlohmann::json::parse(summary.dump())}}.dump().c_str());
        std::fflush(record.get());
    }
    if (recorded.is_object())
    {
        // Every field but the log counts and the bot's own report.
        nlohmann::json firstDifference;
        const nlohmann::json now = nlohmann::json::parse(summary.dump());
        std::set<std::string> keys;
        for (auto& [k, v] : recorded.items())
            keys.insert(k);
        for (auto& [k, v] : now.items())
            keys.insert(k);
        for (const std::string& k : keys)
        {
            if (k == "errors" || k == "warnings" || k == "bot" || k == "replay") continue;
            if (!recorded.contains(k) || !now.contains(k) || recorded[k] != now[k])
            {
                firstDifference = k;
                break;
            }
        }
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

int Runner::RunWindow(const RunOptions& o)
{
    if (!GetHooks().window)
    {
        std::fprintf(stderr, "error: this build has no window platform\n");
        return 1;
    }
    Random::InitState(o.seed);
    std::string error;
    std::unique_ptr<Platform> platform = GetHooks().window(o.screen, error);
    if (!platform)
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    if (GetHooks().audio) platform->SetAudio(GetHooks().audio(false));
    Runner runner(*platform);
    const bool started = runner.Start(o.firstScene, error);
    if (!started)
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        // The window stays with the reason on it (see Application::BuildFailed) until the player quits.
        if (Application::BuildFailure().empty()) return 1;
    }
    double dt = 1.0 / 60.0;
    while (runner.Frame(dt))
        dt = platform->EndFrame(Time::TargetFrameRate() > 0 ? Time::TargetFrameRate() : 60);
    runner.Quit();
    return started ? 0 : 1;
}
} // namespace Engine
