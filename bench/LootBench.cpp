// The loot step: every item of the shipped loot pools (140) lent out and lying idle, plus a full
// stack of 15 items riding on a walking player. Arg 0 is the same world without the loot, so the
// difference of the two is what the loot costs a frame.
// Crediting gold: the player's AddLoot(Gold, n) with its feedback on level 0 of the headless game;
// a million costs what ten cost and sends one flyer to the HUD, never one per unit.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManagerData.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/ui/GameUIManager.h"
#include "helpers/core/FakeChild.h"
#include "helpers/events/EventManager.h"

#include "bench/HeadlessGameRun.h"

#include <benchmark/benchmark.h>

namespace
{

constexpr int IDLE_ITEMS = 140; // 40 wood, 40 stone, 40 gold, 20 gold bars
constexpr int STACK_ITEMS = 15;

Game::Loot* MakeItem(Engine::Vec3 at)
{
    Engine::GameObject* go = Engine::GameObject::Create("Loot");
    go->SetTag("Loot");
    go->transform()->SetPosition(at);
    go->AddComponent<Engine::BoxCollider>();
    go->AddComponent<Helpers::FakeChild>();
    Game::Loot* loot = go->AddComponent<Game::Loot>();
    loot->Create({}, Engine::Vec3(0.0f), 1);
    return loot;
}

void BM_LootStep(benchmark::State& state)
{
    Helpers::EventManager::Bus().Reset();
    const bool withLoot = state.range(0) != 0;
    Game::GameManagerData data;
    {
        Engine::World world;
        double now = 0.0;
        Engine::GameObject* player = Engine::GameObject::Create("Player");
        player->SetTag("Player");
        Engine::GameObject* base = Engine::GameObject::Create("StackBase");
        base->transform()->SetParent(player->transform(), false);
        base->transform()->SetLocalPosition(Engine::Vec3(0, 1, -0.3f));
        if (withLoot)
        {
            auto* holder = player->AddComponent<Game::LootHolder>();
            holder->UseData(&data);
            holder->m_lootParentTrans = base->transform();
            for (int i = 0; i < IDLE_ITEMS; ++i)
            {
                MakeItem(Engine::Vec3(float(i % 12) * 1.5f, 0.2f, float(i / 12) * 1.5f));
            }
            for (int i = 0; i < STACK_ITEMS; ++i)
            {
                Game::Loot* loot = MakeItem(Engine::Vec3(0.0f));
                holder->PushBackLootObject(loot, holder->GetNextLootPos(holder->LootStack().size()), false,
                                           0.0f);
            }
        }
        float x = 0.0f;
        auto frame = [&]
        {
            x += 0.08f;
            player->transform()->SetPosition(Engine::Vec3(std::sin(x) * 5.0f, 0.0f, x));
            now += 1.0 / 60.0;
            world.Step(1.0 / 60.0, now);
        };
        for (int i = 0; i < 180; ++i)
        {
            frame(); // items settle on their slots
        }
        for (auto _ : state)
        {
            frame();
        }
        state.counters["items"] = withLoot ? double(IDLE_ITEMS + STACK_ITEMS) : 0.0;
    }
    Helpers::EventManager::Bus().Reset();
}
BENCHMARK(BM_LootStep)->ArgName("loot")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Each iteration credits `amount` gold with its feedback; four frames run between calls (untimed):
// the gain texts (1.2 s each, 20 in their pool) and the flyers come and go, so the number alive
// stays level.
void BM_AddGold(benchmark::State& state)
{
    const int amount = static_cast<int>(state.range(0));
    BenchSupport::HeadlessGameRun run("lootbench", {{"level", "0"}, {"ads", "instant"}});
    std::string error;
    if (!run.Start(1, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    Game::LootHolder* holder = nullptr;
    run.FramesUntil(
        [&]
        {
            const Game::LevelManager* level = Game::LevelManager::Instance();
            holder = level ? level->PlayerLootHolder() : nullptr;
            return holder != nullptr;
        },
        1200);
    const Game::GameUIManager* ui = Game::GameUIManager::Instance();
    if (!holder || !ui)
    {
        state.SkipWithError("no player loot holder or game UI on level 0");
        return;
    }
    for (int i = 0; i < 10; ++i)
        run.Frame();
    const int flyersBefore = ui->LootFlyersSpawned();
    const int goldBefore = holder->GetLootCount(Game::LootType::Gold);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(holder->AddLoot(Game::LootType::Gold, amount, true));
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            run.Frame();
        state.ResumeTiming();
    }
    const double calls = static_cast<double>(state.iterations());
    state.counters["flyers_per_call"] = double(ui->LootFlyersSpawned() - flyersBefore) / calls;
    state.counters["gold_per_call"] = double(holder->GetLootCount(Game::LootType::Gold) - goldBefore) / calls;
}
// 1000 calls: a million each stays clear of the counter's int range.
BENCHMARK(BM_AddGold)
    ->ArgName("amount")
    ->Arg(10)
    ->Arg(1000000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
