// The game's own frame step while the autoplayer plays a level headless with the null renderer
// (1: the level with the most trees and rocks; 2: the busiest fight): boot, the level's load and
// the first 10 s are run first, then every frame (phase 1 with the bot's pointer events, and the
// world's step) is one iteration. "worst_ms" is the slowest frame seen. Run it pinned, e.g.
// `taskset -c 2,3 tollbrook_bench --benchmark_filter=AutoPlayer`.
#include "bench/HeadlessGameRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{

void BM_AutoPlayerFrame(benchmark::State& state)
{
    BenchSupport::HeadlessGameRun run(
        "botbench", {{"bot", "1"}, {"level", std::to_string(state.range(0))}, {"ads", "instant"}});
    std::string error;
    if (!run.Start(0, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 1; i < 600; ++i)
    {
        run.Frame();
    }
    double worst = 0.0;
    for (auto _ : state)
    {
        worst = std::max(worst, run.TimedStep());
        state.PauseTiming();
        run.platform.EndFrame(60);
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_AutoPlayerFrame)->Arg(1)->Arg(2)->Iterations(6000)->Unit(benchmark::kMillisecond);

} // namespace
