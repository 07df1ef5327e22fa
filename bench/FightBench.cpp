// The game's own frame step in level 2's largest fight: the level loaded in the main scene
// headless with the null renderer, its formation opened to every slot and filled, the level's
// largest wave (taken from the level as loaded) set down at its spawn points, the fight started,
// and a stand-in camp's minions gathering wood meanwhile. Everyone is given a great deal of health
// so the load stays the same to the end; every frame after a second of warm-up is one iteration.
// Run it pinned: `taskset -c 2,3 tollbrook_bench --benchmark_filter=Fight`.
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/LootMinerStandIn.h"
#include "game/combat/PathFinding.h"
#include "game/combat/UnitGrid.h"
#include "game/combat/UnitInput.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootHolder.h"

#include "bench/HeadlessGameRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace
{
using Engine::GameObject;

constexpr int LEVEL = 2;
constexpr int CAMP_MINIONS = 4;
constexpr int MEASURED_FRAMES = 1200; // 20 s of play

std::size_t WaveSize(const Game::EnemyWave& wave)
{
    std::size_t n = 0;
    for (const Game::EnemySpawnData& entry : wave.enemySpawns)
        n += entry.spawnPoints.size();
    return n;
}

// A wood camp with its minions, made as the economy's camps will make them: by the trees of the pass,
// on the player's side of the gate and within the range at which characters near the player are
// animated (farther away a minion's swing never starts).
Game::LootMinerStandIn* PlaceCamp(Game::LevelManager& level)
{
    GameObject* camp = GameObject::Create("Bench Camp", level.transform());
    camp->transform()->SetPosition(Engine::Vec3(-7, 0, -14));
    auto* miner = camp->AddComponent<Game::LootMinerStandIn>();
    miner->m_farmLootType = Game::LootType::Wood;
    miner->m_capacity = 10; // a worker goes home with more than 5; emptied when full, so they keep working
    miner->m_minionCount = CAMP_MINIONS;
    std::string error;
    miner->m_minionTemplate.Load("templates/characters/MinionWorker.json", error);
    return miner;
}

void GiveEveryoneHealth(const Game::LevelManager& level)
{
    for (std::size_t i = 0; i < level.UnitCount(); ++i)
    {
        if (Game::CharacterStatus* status = level.UnitAt(i))
        {
            Game::Stats more;
            more.maxHealth = 1000000;
            status->AddStats(more);
            status->SetHealth(status->GetStats().maxHealth);
        }
    }
}

void BM_FightFrameLevel2LargestWave(benchmark::State& state)
{
    BenchSupport::HeadlessGameRun run("fightbench", {{"level", std::to_string(LEVEL)}, {"ads", "instant"}});
    std::string error;
    if (!run.Start(1, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    using Game::LevelManager;
    if (!run.FramesUntil(
            [] { return LevelManager::Instance() && Game::GameManager::CurrentLevelIndex() == LEVEL; }, 1200))
    {
        state.SkipWithError("level 2 did not load");
        return;
    }
    run.Frame();
    LevelManager& level = *LevelManager::Instance();
    Engine::World& world = run.runner->GetWorld();

    // The level's own script is replaced by a spawner of its largest wave alone, at once.
    Game::EnemySpawner* script = world.FindObjectOfType<Game::EnemySpawner>();
    if (!script || script->m_waves.empty())
    {
        state.SkipWithError("level 2 has no waves");
        return;
    }
    const Game::EnemyWave largest = *std::max_element(script->m_waves.begin(), script->m_waves.end(),
                                                      [](const Game::EnemyWave& a, const Game::EnemyWave& b)
                                                      { return WaveSize(a) < WaveSize(b); });
    const int waveSize = static_cast<int>(WaveSize(largest));
    Engine::Object::Destroy(script);

    Game::LootMinerStandIn* camp = PlaceCamp(level);

    // The formation with every slot open, as a fully built barracks has it.
    Game::UnitGrid* grid = world.FindObjectOfType<Game::UnitGrid>();
    if (!grid)
    {
        state.SkipWithError("level 2 has no formation");
        return;
    }
    grid->m_constructionTrigger.Reset();
    grid->ApplyUpgradeLevel(1000);
    if (!run.FramesUntil([&] { return grid->GetNumFreeSlots() == 0; }, 60 * 60))
    {
        state.SkipWithError("the formation did not fill");
        return;
    }

    GameObject* waveObject = GameObject::Create("Bench Wave", level.transform());
    auto* spawner = waveObject->AddComponent<Game::EnemySpawner>();
    spawner->m_waves = {largest};
    spawner->m_firstWaveDelay = 0.0f;
    spawner->m_spawnDelay = 0.0f;
    if (!run.FramesUntil([&] { return spawner->EnemiesCreated() == waveSize; }, 600))
    {
        state.SkipWithError("the wave did not come");
        return;
    }
    level.StartFighting();
    GiveEveryoneHealth(level);
    for (int i = 0; i < 60; ++i)
        run.Frame();

    const std::int64_t searchesBefore = Game::PathFinding::SearchCount();
    const std::int64_t scansBefore = Game::UnitInput::TargetScanCount();
    double worst = 0.0;
    int delivered = 0;
    for (auto _ : state)
    {
        worst = std::max(worst, run.TimedStep());
        state.PauseTiming();
        if (camp->IsFull())
        {
            delivered += camp->Stored();
            camp->Empty(); // what the miner turns into its product
        }
        run.platform.EndFrame(60);
        state.ResumeTiming();
    }
    using Counter = benchmark::Counter;
    state.counters["worst_ms"] = worst;
    state.counters["path_searches"] =
        Counter(double(Game::PathFinding::SearchCount() - searchesBefore), Counter::kAvgIterations);
    state.counters["target_scans"] =
        Counter(double(Game::UnitInput::TargetScanCount() - scansBefore), Counter::kAvgIterations);
    state.counters["enemies"] = level.CountUnits(LevelManager::ENEMY_TAG);
    state.counters["units"] = level.CountUnits(LevelManager::PLAYER_UNIT_TAG);
    int working = 0;
    int carried = 0;
    for (const Engine::Ref<Game::MinionInput>& minion : camp->Minions())
    {
        working += minion && minion->HasTarget();
        if (const auto* holder = minion ? minion->gameObject()->GetComponent<Game::LootHolder>() : nullptr)
            carried += holder->GetLootCount(Game::LootType::Wood);
    }
    state.counters["minions_working"] = working;
    state.counters["wood_delivered"] = delivered + camp->Stored();
    state.counters["wood_carried"] = carried;
    state.counters["fighting"] = level.State() == Game::LevelState::Fighting;
}
BENCHMARK(BM_FightFrameLevel2LargestWave)->Iterations(MEASURED_FRAMES)->Unit(benchmark::kMillisecond);

} // namespace
