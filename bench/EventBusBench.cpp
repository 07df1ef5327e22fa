// Cost of the event bus's two paths: an immediate dispatch to a list of listeners, and a
// frame's burst of queued events drained within one Process call.
#include "helpers/events/EventManager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

class BenchEvent final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0xBE7C0001;
    BenchEvent() : BaseEvent(ID) {}
};

struct CountingListener final : Helpers::IEventListener
{
    void OnEvent(const Helpers::BaseEvent&) override { ++count; }
    long count = 0;
};

void BM_ProcessEventNow(benchmark::State& state)
{
    Helpers::EventBus bus;
    std::vector<CountingListener> listeners(static_cast<std::size_t>(state.range(0)));
    for (auto& l : listeners)
    {
        bus.AddListener(&l, BenchEvent::ID);
    }
    const BenchEvent event;
    for (auto _ : state)
    {
        bus.ProcessEventNow(event);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ProcessEventNow)->Arg(1)->Arg(8)->Arg(32);

void BM_QueueAndDrainBurst(benchmark::State& state)
{
    Helpers::EventBus bus;
    CountingListener listener;
    bus.AddListener(&listener, BenchEvent::ID);
    const auto burst = state.range(0);
    for (auto _ : state)
    {
        for (long i = 0; i < burst; ++i)
        {
            bus.Queue<BenchEvent>();
        }
        bus.Process(1.0f); // a budget large enough to drain the whole burst
    }
    state.SetItemsProcessed(state.iterations() * burst);
}
BENCHMARK(BM_QueueAndDrainBurst)->Arg(16)->Arg(1024);

} // namespace
