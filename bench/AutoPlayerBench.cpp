// The game's own frame step while the autoplayer plays level 1 (the level with the most trees and
// rocks) headless with the null renderer: boot, the level's load and the first 10 s are run first,
// then every frame (phase 1 with the bot's pointer events, and the world's step) is one iteration.
// "worst_ms" is the slowest frame seen. Run it pinned, e.g. `taskset -c 2,3 tollbrook_bench
// --benchmark_filter=AutoPlayer`.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Time.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Runner.h"
#include "helpers/events/EventManager.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

namespace
{

void BM_AutoPlayerFrame(benchmark::State& state)
{
    const std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("tollbrook-botbench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    std::filesystem::create_directories(dataDir);
    Engine::Application::SetDataDir(dataDir.string());
    Engine::LaunchOptions::Set("bot", "1");
    Engine::LaunchOptions::Set("level", "1");
    Engine::LaunchOptions::Set("ads", "instant");
    {
        Engine::HeadlessPlatform platform;
        Engine::Runner runner(platform);
        std::string error;
        if (!runner.Start(0, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        for (int i = 0; i < 600; ++i)
        {
            runner.Frame(Engine::HeadlessPlatform::FRAME_TIME);
            platform.EndFrame(60);
        }
        double worst = 0.0;
        for (auto _ : state)
        {
            const auto start = std::chrono::steady_clock::now();
            runner.Frame(Engine::HeadlessPlatform::FRAME_TIME);
            worst = std::max(
                worst,
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            state.PauseTiming();
            platform.EndFrame(60);
            state.ResumeTiming();
        }
        state.counters["worst_ms"] = worst;
        runner.Quit();
    }
    Engine::LaunchOptions::Clear();
    std::filesystem::remove_all(dataDir);
}
BENCHMARK(BM_AutoPlayerFrame)->Iterations(6000)->Unit(benchmark::kMillisecond);

} // namespace
