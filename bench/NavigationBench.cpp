// Navigation cost on a 60 x 60 m level with 40 block obstacles: building the mesh, building it
// again after a block is taken away (what a finished site costs in the frame it finishes), and
// 1,000 corner path queries between random points on it. The rebuild is measured on each shipped
// level too.
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSource.h"
#include "engine/physics/Collider.h"
#include "helpers/levels/SceneTemplateManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace Engine;

constexpr int OBSTACLES = 40;
constexpr int QUERIES = 1000;

struct Level
{
    std::unique_ptr<World> world;
    GameObject* root = nullptr;
    GameObject* firstBlock = nullptr;
    uint32_t seed = 777;

    float Next()
    {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }

    Level()
    {
        Time::Reset();
        world = std::make_unique<World>();
        root = GameObject::Create("Level");
        GameObject* ground = GameObject::Create("Ground", root->transform());
        ground->SetLayer(Layers::NameToLayer("Ground"));
        ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
        for (int i = 0; i < OBSTACLES; ++i)
        {
            GameObject* block = GameObject::Create("Block", root->transform());
            const Vec3 size(1.0f + Next() * 4.0f, 2.0f, 1.0f + Next() * 4.0f);
            block->transform()->SetPosition(Vec3(Next() * 56 - 28, 1.0f, Next() * 56 - 28));
            block->transform()->SetEulerAngles(Vec3(0, Next() * 90.0f, 0));
            block->AddComponent<BoxCollider>()->SetSize(size);
            block->AddComponent<NavMeshSource>()->SetArea(NavMesh::NOT_WALKABLE);
            if (!firstBlock) firstBlock = block;
        }
    }
    ~Level()
    {
        world.reset();
        Time::Reset();
    }
};

void BM_NavMeshBuild60x60(benchmark::State& state)
{
    Level level;
    for (auto _ : state)
    {
        NavMesh::ClearCache();
        NavMeshDataInstance inst = NavMesh::AddFromLevel(level.root, "bench");
        if (!inst.valid()) state.SkipWithError("no navigation mesh");
        NavMesh::RemoveData(inst);
    }
}
BENCHMARK(BM_NavMeshBuild60x60)->Unit(benchmark::kMillisecond);

// Each iteration: a block is switched off or on again, the level marks its mesh and it is built anew.
void BM_NavMeshRebuild60x60(benchmark::State& state)
{
    Level level;
    NavMesh::ClearCache();
    NavMeshDataInstance inst = NavMesh::AddFromLevel(level.root, "bench");
    for (auto _ : state)
    {
        level.firstBlock->SetActive(!level.firstBlock->activeSelf());
        NavMesh::MarkDirty(level.firstBlock);
        if (NavMesh::RebuildDirty() != 1) state.SkipWithError("the mesh was not built again");
    }
    NavMesh::RemoveData(inst);
}
BENCHMARK(BM_NavMeshRebuild60x60)->Unit(benchmark::kMillisecond);

// The same on shipped level `range(0)`, loaded through the level template manager.
void BM_NavMeshRebuildShippedLevel(benchmark::State& state)
{
    Time::Reset();
    World world;
    auto* manager = GameObject::Create("Levels")->AddComponent<Helpers::SceneTemplateManager>();
    AssetRef<Template> level;
    std::string error;
    if (!level.Load("levels/Level_" + std::to_string(state.range(0)) + ".json", error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    manager->m_sceneTemplates.push_back(level);
    manager->Load(0);
    for (auto _ : state)
    {
        NavMesh::MarkDirty(manager->CurrentScene());
        if (NavMesh::RebuildDirty() != 1) state.SkipWithError("the mesh was not built again");
    }
    NavMesh::RemoveAllData();
}
BENCHMARK(BM_NavMeshRebuildShippedLevel)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Each iteration: 1,000 CalculatePath calls between random points of the level.
void BM_NavMesh1000PathQueries60x60(benchmark::State& state)
{
    Level level;
    NavMesh::ClearCache();
    NavMeshDataInstance inst = NavMesh::AddFromLevel(level.root, "bench");
    std::vector<std::pair<Vec3, Vec3>> pairs;
    for (int i = 0; i < QUERIES; ++i)
        pairs.emplace_back(Vec3(level.Next() * 58 - 29, 0, level.Next() * 58 - 29),
                           Vec3(level.Next() * 58 - 29, 0, level.Next() * 58 - 29));
    int complete = 0, other = 0;
    size_t corners = 0;
    NavMeshPath path;
    for (auto _ : state)
    {
        complete = other = 0;
        corners = 0;
        for (const auto& [from, to] : pairs)
        {
            if (NavMesh::CalculatePath(from, to, NavMesh::ALL_AREAS, path) &&
                path.status == NavMeshPathStatus::PathComplete)
                ++complete;
            else
                ++other;
            corners += path.corners.size();
        }
    }
    state.counters["complete"] = complete;
    state.counters["partial_or_invalid"] = other;
    state.counters["mean_corners"] = static_cast<double>(corners) / QUERIES;
    // Seconds per query (an inverted rate): the console shows it with an SI prefix ("12.3u").
    state.counters["seconds_per_query"] = benchmark::Counter(
        QUERIES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
    NavMesh::RemoveData(inst);
}
BENCHMARK(BM_NavMesh1000PathQueries60x60)->Unit(benchmark::kMillisecond);
} // namespace
