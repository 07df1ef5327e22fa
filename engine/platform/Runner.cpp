#include "engine/platform/Runner.h"

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/AudioDevice.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/VideoDevice.h"

#include <cstdio>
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
    Time::SetUtcStartTicks(o.utcStartTicks ? *o.utcStartTicks : Time::WallClockUtcTicks());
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

    Runner runner(platform);
    std::string error;
    if (!runner.Start(o.firstScene, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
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
    const std::string line = Summary(frames).dump();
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
    if (!runner.Start(o.firstScene, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    double dt = 1.0 / 60.0;
    while (runner.Frame(dt))
        dt = platform->EndFrame(Time::TargetFrameRate() > 0 ? Time::TargetFrameRate() : 60);
    runner.Quit();
    return 0;
}
} // namespace Engine
