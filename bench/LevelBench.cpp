// Cost of loading each shipped level through the level template manager: cold, when its
// navigation mesh has to be built, and again once the mesh comes from the cache.
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "helpers/levels/SceneTemplateManager.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Loads level `range(0)` each iteration; `cold` forgets the built navigation meshes first.
void LoadLevel(benchmark::State& state, bool cold)
{
    Engine::Time::Reset();
    Engine::World world;
    auto* manager = Engine::GameObject::Create("Levels")->AddComponent<Helpers::SceneTemplateManager>();
    for (int i = 0; i < 3; ++i)
    {
        Engine::AssetRef<Engine::Template> level;
        std::string error;
        if (!level.Load("levels/Level_" + std::to_string(i) + ".json", error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        manager->m_sceneTemplates.push_back(level);
    }
    const int index = static_cast<int>(state.range(0));
    manager->Load(index); // warms the template and asset caches
    for (auto _ : state)
    {
        state.PauseTiming();
        Engine::Object::DestroyImmediate(manager->CurrentScene());
        if (cold)
        {
            Engine::NavMesh::ClearCache();
        }
        state.ResumeTiming();
        manager->Load(index);
        benchmark::DoNotOptimize(manager->CurrentScene());
    }
    Engine::NavMesh::RemoveAllData();
}

void BM_LoadLevelCold(benchmark::State& state)
{
    LoadLevel(state, true);
}
void BM_LoadLevelCached(benchmark::State& state)
{
    LoadLevel(state, false);
}

BENCHMARK(BM_LoadLevelCold)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLevelCached)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace
