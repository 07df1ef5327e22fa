// Object pools under load: a frame that lends and returns 1,000 pooled items (a burst of loot
// or damage numbers), and the level change that takes every lent item back at once.
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/core/ObjectPool.h"
#include "helpers/events/EventManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int ITEMS = 1000;

// A pooled item as the game's are: a small tree with a behaviour (its destroy timer).
std::shared_ptr<Engine::Template> ItemTemplate()
{
    return Engine::Template::FromJson(nlohmann::json::parse(R"({"name": "Item", "components": [
        {"type": "DestroyTimer", "m_duration": 1.0, "m_autoStart": false}],
        "children": [{"name": "Mesh"}]})"),
                                      "bench item");
}

struct PoolScene
{
    Engine::World world;
    Helpers::ObjectPool* pool = nullptr;
    std::vector<Helpers::ObjectHandle> handles;
    double now = 0.0;

    explicit PoolScene(int capacity)
    {
        Helpers::EventManager::Bus().Reset();
        pool = Engine::GameObject::Create("Pool")->AddComponent<Helpers::ObjectPool>();
        pool->Configure(ItemTemplate(), capacity);
        pool->Init();
        handles.reserve(ITEMS);
        Step();
    }
    ~PoolScene() { Helpers::EventManager::Bus().Reset(); }
    void Step()
    {
        now += 1.0 / 60.0;
        world.Step(1.0 / 60.0, now);
    }
    void AcquireAll()
    {
        for (int i = 0; i < ITEMS; ++i)
        {
            handles.push_back(pool->AcquireObject(Engine::Vec3(float(i), 0.0f, 0.0f)));
        }
    }
};

// Lend 1,000 items and give them all back within one frame. Lending scans the in-use flags from
// slot 0, so the k-th acquire looks at k flags.
void BM_PoolAcquireFree1000PerFrame(benchmark::State& state)
{
    PoolScene scene(ITEMS);
    for (auto _ : state)
    {
        scene.AcquireAll();
        for (Helpers::ObjectHandle& h : scene.handles)
        {
            h.Free();
        }
        scene.handles.clear();
        scene.Step();
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}
BENCHMARK(BM_PoolAcquireFree1000PerFrame)->Unit(benchmark::kMicrosecond);

// The same burst without the frame step: the pool's own cost.
void BM_PoolAcquireFree1000NoFrame(benchmark::State& state)
{
    PoolScene scene(ITEMS);
    for (auto _ : state)
    {
        scene.AcquireAll();
        for (Helpers::ObjectHandle& h : scene.handles)
        {
            h.Free();
        }
        scene.handles.clear();
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}
BENCHMARK(BM_PoolAcquireFree1000NoFrame)->Unit(benchmark::kMicrosecond);

// Lend 1,000, then a level change takes every one back.
void BM_PoolAcquire1000ThenFreeAll(benchmark::State& state)
{
    PoolScene scene(ITEMS);
    for (auto _ : state)
    {
        scene.AcquireAll();
        scene.pool->FreeAllObjects();
        scene.handles.clear();
        scene.Step();
    }
    state.SetItemsProcessed(state.iterations() * ITEMS);
}
BENCHMARK(BM_PoolAcquire1000ThenFreeAll)->Unit(benchmark::kMicrosecond);

} // namespace
