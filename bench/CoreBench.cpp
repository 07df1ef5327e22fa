// One frame of 10,000 behaviours with an update, against a plain loop of virtual calls over the
// same objects: the cost of the engine's frame walk.
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

namespace
{
class Spinner : public Engine::Behaviour
{
public:
    float angle = 0.0f;
    void OnUpdate() override { angle += 0.5f; }
};

constexpr int COUNT = 10000;

struct Scene
{
    Engine::World world;
    std::vector<Spinner*> spinners;
    Scene()
    {
        for (int i = 0; i < COUNT; ++i)
            spinners.push_back(Engine::GameObject::Create("s")->AddComponent<Spinner>());
        world.Step(1.0 / 60.0, 0.0); // start them all
    }
};

void BM_WorldFrame10kUpdates(benchmark::State& state)
{
    Scene scene;
    double now = 0.0;
    for (auto _ : state)
    {
        now += 1.0 / 60.0;
        // 1/60 s frames against the 0.02 s fixed step, as in the game: the fixed-step phase runs in
        // 5 frames of 6 (here with no bodies or fixed updates in it, only its own bookkeeping).
        scene.world.Step(1.0 / 60.0, now);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_WorldFrame10kUpdates);

void BM_PlainVirtualLoop10k(benchmark::State& state)
{
    Scene scene;
    std::vector<Engine::Behaviour*> list(scene.spinners.begin(), scene.spinners.end());
    for (auto _ : state)
    {
        for (Engine::Behaviour* b : list)
            b->OnUpdate();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_PlainVirtualLoop10k);

// Resolving 10,000 live handles: what every Ref::Get costs a component that keeps references.
void BM_RefGet10k(benchmark::State& state)
{
    Scene scene;
    std::vector<Engine::Ref<Spinner>> refs(scene.spinners.begin(), scene.spinners.end());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Engine::Ref<Spinner>& r : refs)
            if (Spinner* s = r.Get()) sum += s->angle;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(BM_RefGet10k);

// A service looked up through the world's slots, as every `Instance()` accessor does, with the
// world holding as many systems and slots as the main scene does.
struct ProbeService
{
    int value = 1;
};
template <int N> struct OtherService
{
    static inline OtherService instance;
};
template <int N> struct OtherSystem final : Engine::WorldSystem
{
};
void BM_ServicesGet(benchmark::State& state)
{
    Engine::World world;
    // The engine's systems come first in the world's list (render, physics, audio, canvas, ...).
    world.GetOrCreateSystem<OtherSystem<0>>();
    world.GetOrCreateSystem<OtherSystem<1>>();
    world.GetOrCreateSystem<OtherSystem<2>>();
    world.GetOrCreateSystem<OtherSystem<3>>();
    world.GetOrCreateSystem<OtherSystem<4>>();
    world.GetOrCreateSystem<OtherSystem<5>>();
    world.GetOrCreateSystem<OtherSystem<6>>();
    world.GetOrCreateSystem<OtherSystem<7>>();
    ProbeService probe;
    Engine::Services::Set(&OtherService<0>::instance);
    Engine::Services::Set(&OtherService<1>::instance);
    Engine::Services::Set(&OtherService<2>::instance);
    Engine::Services::Set(&OtherService<3>::instance);
    Engine::Services::Set(&OtherService<4>::instance);
    Engine::Services::Set(&OtherService<5>::instance);
    Engine::Services::Set(&OtherService<6>::instance);
    Engine::Services::Set(&probe); // the last slot: the longest walk
    for (auto _ : state)
        benchmark::DoNotOptimize(Engine::Services::Get<ProbeService>());
}
BENCHMARK(BM_ServicesGet);
} // namespace
