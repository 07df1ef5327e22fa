// Level 0 fought through by running the world: the formation fills while the level is prepared,
// the fight starts from its zone, the waves come and are fought by the units, the level is not won
// before the spawner has ended and the last body is gone, then it is won and the finish zone
// completes it; near the formation a bar shows the spawn timer. On levels 1 and 2 the barracks, paid level by
// level, grows the formation; level 1's tree grows back once felled and level 2's quarry keeps three rocks.
#include "engine/core/GameObject.h"
#include "engine/ui/Selectable.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/SceneSpawners.h"
#include "game/combat/UnitGrid.h"
#include "game/combat/UnitUI.h"
#include "game/core/GameManager.h"
#include "game/level/LevelTriggers.h"
#include "game/loot/LootHolder.h"
#include "game/production/ConstructionTrigger.h"
#include "game/save/UUID.h"
#include "helpers/core/SpawnRegion.h"

#include "tests/sim/MainSceneTest.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Game::LevelManager;
using Game::LevelState;

// Runs whole levels in simulated time, 60 frames to the second, and steps in only where a player
// would: moving into zones, pressing the start button, paying a site. Waits are bounded by a frame
// limit, so a formation, wave or regrowth that never comes fails the test instead of hanging it.
// Objects are found by component type inside the current level, which makes those pointers good
// only until the next level switch.
class FightSimTest : public TestSupport::MainSceneTest
{
protected:
    template <class T> static T* InLevel() { return Level()->gameObject()->GetComponentInChildren<T>(); }
    // Jumps straight there; the three frames then let the zones notice the player.
    void MovePlayerTo(const Engine::GameObject* target)
    {
        Level()->PlayerObject()->transform()->SetPosition(target->transform()->position());
        Step(3);
    }
    // A slot counts as open when it is set and its object is active, so the result can be smaller
    // than the list.
    static int OpenSlots(const Game::UnitGrid& grid)
    {
        return static_cast<int>(std::count_if(grid.m_slots.begin(), grid.m_slots.end(),
                                              [](const auto& slot)
                                              { return slot && slot->gameObject()->activeSelf(); }));
    }
};

TEST_F(FightSimTest, ShouldFillTheFormationFightTheWavesAndWinOnlyWhenAllIsOver)
{
    LevelManager* level = Level();
    auto* grid = InLevel<Game::UnitGrid>();
    Game::EnemySpawner* spawner = level->GetEnemySpawner();
    auto* startFight = InLevel<Game::TriggerStartFight>();
    auto* finish = InLevel<Game::TriggerCompleteLevel>();
    ASSERT_TRUE(grid && spawner && startFight && finish);
    // With a single wave there might be none left to arrive during the fight, which is checked
    // below.
    ASSERT_GE(spawner->WaveCount(), 2);

    ASSERT_TRUE(StepUntil([&] { return grid->GetNumFreeSlots() == 0; }, 60 * 30)) << "the formation fills";
    EXPECT_EQ(level->State(), LevelState::Preparing);

    MovePlayerTo(startFight->gameObject());
    ASSERT_TRUE(startFight->IsElementShown());
    startFight->Element()->m_buttonStartFight->onClick.Invoke();
    ASSERT_EQ(level->State(), LevelState::Fighting);

    const int waveAtStart = spawner->WaveIndex();
    int lastWave = waveAtStart;
    bool wonEarly = false;
    bool fellBack = false;
    // The condition doubles as a recorder: it notes what it sees before it returns, so the winning
    // frame is judged too, and its flags stay set once raised. The limit is 14400 frames, four
    // minutes.
    const bool won = StepUntil(
        [&]
        {
            lastWave = std::max(lastWave, spawner->WaveIndex());
            wonEarly = wonEarly || (level->HasWon() &&
                                    (!spawner->HasEnded() || level->CountUnits(LevelManager::ENEMY_TAG) > 0));
            // A won fight keeps the Fighting state until the finish zone completes the level, so
            // the win itself does not raise this flag.
            fellBack = fellBack || level->State() != LevelState::Fighting;
            if (Game::CharacterStatus* player = level->PlayerStatus())
            {
                // Refilled so that the player's death cannot end the fight and the units decide
                // it.
                player->SetHealth(player->GetStats().maxHealth); // the player only watches
            }
            return level->HasWon();
        },
        60 * 240);
    ASSERT_TRUE(won) << "wave " << spawner->WaveIndex() << " ended " << spawner->HasEnded() << " enemies "
                     << level->CountUnits(LevelManager::ENEMY_TAG) << " kills " << level->EnemyKillCount();
    EXPECT_FALSE(wonEarly);
    EXPECT_FALSE(fellBack) << "the full formation wins level 0 without losing its units";
    EXPECT_LT(waveAtStart, lastWave) << "a wave came during the fight";
    // The index counts from zero: with three waves it ends at 2.
    EXPECT_EQ(lastWave, spawner->WaveCount() - 1) << "every wave came";
    // Equal counts mean that no enemy left the level without being counted as a kill.
    EXPECT_EQ(level->EnemyKillCount(), spawner->EnemiesCreated());

    MovePlayerTo(finish->gameObject());
    ASSERT_TRUE(StepUntil([&] { return level->State() == LevelState::Won; }, 600));
}

TEST_F(FightSimTest, ShouldShowTheSpawnTimerOnABarNearTheFormationOnly)
{
    auto* progress = InLevel<Game::UISpawnTimerProgress>();
    auto* nearby = InLevel<Game::RangeToPlayerChecker>();
    ASSERT_TRUE(progress && nearby && progress->m_fillBarTimerProgress &&
                !nearby->m_objecsEnabledWhenInRange.empty());
    Engine::GameObject* bar = nearby->m_objecsEnabledWhenInRange[0].Get();
    const Game::UnitSpawner* spawner = progress->m_unitSpawners[0].Get();
    ASSERT_TRUE(bar && spawner);
    const float fullScale = 1.4f; // the template's fill length

    Step(60); // half way to the second unit
    EXPECT_TRUE(bar->activeSelf()) << "the start is near the formation";
    EXPECT_NEAR(spawner->SpawnTimerProgress(), 0.5f, 0.05f);
    EXPECT_NEAR(progress->Fill(), spawner->SpawnTimerProgress(), 0.02f);
    // At a fill of 0.5 the bar's x scale is 1.4 * 0.5 = 0.7.
    EXPECT_NEAR(progress->m_fillBarTimerProgress->localScale().x, fullScale * progress->Fill(), 1e-4f);

    // The finish zone serves here only as a place out of range.
    MovePlayerTo(InLevel<Game::TriggerCompleteLevel>()->gameObject());
    EXPECT_FALSE(bar->activeSelf()) << "hidden far from it";
}

TEST_F(FightSimTest, ShouldGrowTheFormationOfLevelsOneAndTwoWithTheirBarracks)
{
    for (const int levelIndex : {1, 2})
    {
        // This call only begins the switch, so the level and its parts are fetched again once it
        // has ended.
        Game::GameManager::Instance()->SwitchLevel(levelIndex, "", false);
        ASSERT_TRUE(StepUntil([] { return !Game::GameManager::Instance()->IsSwitchingLevel(); }));
        Step(3);
        LevelManager* level = Level();
        auto* grid = InLevel<Game::UnitGrid>();
        ASSERT_NE(grid, nullptr);
        Game::ConstructionTrigger* barracks = grid->m_constructionTrigger.Get();
        ASSERT_NE(barracks, nullptr) << "level " << levelIndex << ": the formation follows a site";
        EXPECT_EQ(barracks->gameObject()->GetComponent<Game::UUID>()->ID(),
                  "level" + std::to_string(levelIndex) + "-barracks");
        EXPECT_EQ(OpenSlots(*grid), 2) << "level " << levelIndex << ": unbuilt";
        // Two upgrades, each opening two more slots: 4 slots go with upgrade level 4 / 2 - 1 = 1,
        // and 6 slots with level 2.
        for (const int slots : {4, 6})
        {
            // Payment must be open again before the missing amounts are read, or the second pass
            // could read them while the last upgrade is still settling.
            ASSERT_TRUE(StepUntil([&] { return !barracks->IsPaymentBlocked(); }, 300));
            for (const Game::LootType type : {Game::LootType::Wood, Game::LootType::Stone})
            {
                // Hands over exactly what the site still lacks of this resource, enough for one
                // upgrade.
                level->PlayerLootHolder()->AddLoot(type, barracks->GetCountLeft(type), false, std::nullopt,
                                                   std::nullopt, false, true);
            }
            MovePlayerTo(barracks->gameObject());
            ASSERT_TRUE(StepUntil([&] { return OpenSlots(*grid) == slots; }, 600))
                << "level " << levelIndex << ": upgrade level " << barracks->UpgradeLevel();
            EXPECT_EQ(barracks->UpgradeLevel(), slots / 2 - 1);
        }
        EXPECT_TRUE(barracks->IsFinished());
    }
}

TEST_F(FightSimTest, ShouldGrowBackAFelledTreeAndRefillTheQuarryToItsLimit)
{
    const auto emptied = [](Engine::GameObject* go)
    {
        // Held in a list of its own, because destroying a child may change the one being walked.
        // The parent stays, so its spawner has to notice by itself that nothing is left in it.
        const std::vector<Engine::Transform*> children = go->transform()->Children();
        for (Engine::Transform* child : children)
        {
            Engine::Object::Destroy(child->gameObject());
        }
    };
    Game::GameManager::Instance()->SwitchLevel(1, "", false);
    ASSERT_TRUE(StepUntil([] { return !Game::GameManager::Instance()->IsSwitchingLevel(); }));
    Step(3);
    auto* grove = InLevel<Game::SingleSpawner>();
    ASSERT_TRUE(grove && grove->Current());
    emptied(grove->Current());
    ASSERT_TRUE(StepUntil([&] { return !grove->Current(); }, 10)) << "the felled tree's remains go";
    // 29 of the 30 seconds pass with nothing there; the 90 frames allowed after that put the
    // regrowth at about 30.5 seconds at the latest.
    Step(60 * 29);
    EXPECT_EQ(grove->Current(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return grove->Current() != nullptr; }, 90)) << "grown back after 30 s";

    Game::GameManager::Instance()->SwitchLevel(2, "", false);
    ASSERT_TRUE(StepUntil([] { return !Game::GameManager::Instance()->IsSwitchingLevel(); }));
    auto* quarry = InLevel<Helpers::SpawnRegion>();
    ASSERT_NE(quarry, nullptr);
    ASSERT_TRUE(StepUntil([&] { return quarry->LivingCount() == 3; }, 60 * 40));
    // 15 seconds is longer than the 13 allowed for a regrowth below, so a fourth rock would have
    // had time to come.
    Step(60 * 15);
    EXPECT_EQ(quarry->LivingCount(), 3u) << "no more than its limit";
    Engine::GameObject* rock = nullptr;
    // The region also holds a child named Gravel that is not a rock; of the others, the last one
    // is taken.
    for (Engine::Transform* child : quarry->transform()->Children())
    {
        rock = child->name() != "Gravel" ? child->gameObject() : rock;
    }
    ASSERT_NE(rock, nullptr);
    emptied(rock); // its piece broken
    ASSERT_TRUE(StepUntil([&] { return quarry->LivingCount() == 2; }, 10)) << "a broken rock leaves";
    ASSERT_TRUE(StepUntil([&] { return quarry->LivingCount() == 3; }, 60 * 13)) << "and another grows";
}

} // namespace
