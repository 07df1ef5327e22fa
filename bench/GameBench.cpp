// The two costs a player feels of the whole game: loading the main scene (the game's managers,
// its windows and sounds, the first frame), and one full frame of level 0 drawn off-screen (the
// world's step, the render and the read-back that waits for it; Mesa's software GL here).
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/World.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/Runner.h"
#include "engine/platform/VideoDevice.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"

#include "bench/HeadlessGameRun.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
using namespace Engine;

constexpr int MAIN_SCENE = 1;
constexpr Vec2i SCREEN{540, 960}; // the headless run's default

// A headless run of the game as `tollbrook run` makes it, in a data folder of its own.
struct GameRun
{
    std::filesystem::path dataDir;
    HeadlessPlatform platform{SCREEN};
    std::unique_ptr<Runner> runner;

    explicit GameRun(std::unique_ptr<VideoDevice> video = nullptr)
    {
        dataDir = std::filesystem::temp_directory_path() / ("tollbrook-bench-" + std::to_string(::getpid()));
        Reset();
        if (video) platform.SetVideo(std::move(video));
    }
    ~GameRun()
    {
        runner.reset();
        Reset();
        Application::SetDataDir("");
        std::filesystem::remove_all(dataDir);
    }
    void Reset() { BenchSupport::ResetProcess(dataDir); }
    // Loads the main scene and runs its first frame.
    bool Start(std::string& error)
    {
        runner = std::make_unique<Runner>(platform);
        if (!runner->Start(MAIN_SCENE, error)) return false;
        Frame();
        return true;
    }
    void Frame()
    {
        runner->Frame(HeadlessPlatform::FRAME_TIME);
        platform.EndFrame(60);
    }
    // Tears the game down (between iterations, outside the timing).
    void Stop()
    {
        if (runner) runner->Quit();
        runner.reset();
        Reset();
    }
};

// Each iteration: a fresh world loads the main scene and runs its first frame. Arg 0: at
// start-up (nothing in memory; sounds from the disk cache that the untimed first load wrote).
// Arg 1: a reload with the assets still in memory.
void BM_MainSceneLoad(benchmark::State& state)
{
    const bool assetsInMemory = state.range(0) != 0;
    GameRun run;
    std::string error;
    if (!run.Start(error)) // fills the disk cache
    {
        state.SkipWithError(error.c_str());
        return;
    }
    run.Stop();
    size_t objects = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!assetsInMemory) Assets::ClearCache();
        state.ResumeTiming();
        if (!run.Start(error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
        state.PauseTiming();
        objects = run.runner->GetWorld().ObjectCount();
        run.Stop();
        state.ResumeTiming();
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_MainSceneLoad)->ArgName("assets_in_memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration: one frame of the main scene with level 0 on screen, rendered off-screen and
// read back. Level 0 is waited for (the ad SDK stand-in starts at once) and a few frames are
// drawn first, so shader compilation and first uploads stay out of the figure.
void BM_Level0FrameOffscreen(benchmark::State& state)
{
    std::string error;
    std::unique_ptr<VideoDevice> video = CreateOffscreenVideo(SCREEN, error);
    if (!video)
    {
        state.SkipWithError(("no off-screen GL: " + error).c_str());
        return;
    }
    LaunchOptions::Set("ads", "instant");
    {
        GameRun run(std::move(video));
        if (!run.Start(error))
        {
            state.SkipWithError(error.c_str());
            LaunchOptions::Clear();
            return;
        }
        int waited = 0;
        while (Runner::Summary(0).value("level", -1) != 0 && waited++ < 600)
            run.Frame();
        if (Runner::Summary(0).value("level", -1) != 0)
        {
            state.SkipWithError("level 0 did not load within 600 frames");
            LaunchOptions::Clear();
            return;
        }
        RenderSystem* rs = run.runner->GetWorld().GetSystem<RenderSystem>();
        // Side by side in one run: the sun's shadows off and on (at the saved quality, Low for a
        // new install).
        for (Light* l : rs->Lights())
            l->m_shadows = state.range(0) ? LightShadows::Soft : LightShadows::None;
        std::vector<uint8_t> pixels;
        Vec2i size;
        auto frame = [&]
        {
            run.Frame();
            rs->Render();
            rs->ReadPixels(pixels, size, error); // waits for the GPU
        };
        for (int i = 0; i < 5; ++i)
            frame();
        for (auto _ : state)
            frame();
        state.counters["draw_calls"] = double(rs->LastFrameStats().drawCalls);
        state.counters["instances"] = double(rs->LastFrameStats().instances);
        state.counters["shadow_casters"] = double(rs->LastFrameStats().shadowCasters);
        run.Stop();
    }
    LaunchOptions::Clear();
}
BENCHMARK(BM_Level0FrameOffscreen)->ArgName("shadows")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
