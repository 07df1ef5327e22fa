// LevelManager on small inline levels loaded by a real level template manager: the next-level
// rule and the completed-level count, the fight's win and fallback, progress, the player's death
// and revive, pending gold, spawn points, the registries, and the hand-over between the old
// level's manager and the new one.
#include "game/level/LevelManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Services.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/combat/EnemySpawner.h"
#include "game/loot/LootHolder.h"
#include "game/save/SaveDataManager.h"
#include "helpers/events/EventManager.h"
#include "helpers/levels/SceneTemplateManager.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Game::LevelManager;
using Game::LevelState;

// Builds levels as JSON in memory, loads them through a real SceneTemplateManager and drives
// LevelManager through fights, deaths and completions. The level index travels through the save
// data: LoadSaved loads the saved index and CompleteLevel writes the next one back, so repeating
// the pair walks from level to level. Tests that need something in place before the level's first
// frame call Load on the template manager themselves and step later.
nlohmann::json LevelJson(const std::string& name, bool withPlayer = true)
{
    // The delay keeps the spawner from having ended in the first frames, which the win test needs
    // to show that a field without enemies is not yet won.
    nlohmann::json children = {
        {{"name", "Spawner"}, {"components", {{{"type", "EnemySpawner"}, {"m_firstWaveDelay", 1}}}}},
        {{"name", "Bridge"},
         {"position", {3, 0, 4}},
         {"components", {{{"type", "PlayerSpawnPoint"}, {"m_id", "Bridge"}}}}},
    };
    // The player carries the status that damage and revive act on, and the holder that receives
    // pending gold.
    if (withPlayer)
    {
        children.push_back({{"name", "Player"},
                            {"tag", "Player"},
                            {"components",
                             {{{"type", "CharacterStatus"}, {"m_type", "Player"}, {"m_showHealthbar", false}},
                              {{"type", "LootHolder"}}}}});
    }
    return {{"name", name},
            {"components", {{{"type", "LevelManager"}, {"m_nameInUI", name}, {"m_goldOnWin", 60}}}},
            {"children", children}};
}

class LevelManagerTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // A fixed seed makes the draws from Engine::Random the same on every run.
        Engine::Random::InitState(7);
        // Registered before any level loads; the tests read the results of CompleteLevel back from
        // this same object.
        Engine::Services::Set(&save);
        templates = Engine::GameObject::Create("Game")->AddComponent<Helpers::SceneTemplateManager>();
        UseLevelCount(3);
    }

    void UseLevelCount(int n, bool withPlayer = true)
    {
        // Clearing first lets a test call this again to replace the three levels from SetUp. The
        // number in each name equals the template's index.
        templates->m_sceneTemplates.clear();
        for (int i = 0; i < n; ++i)
        {
            templates->m_sceneTemplates.emplace_back(
                Engine::Template::FromJson(LevelJson("Level_" + std::to_string(i), withPlayer),
                                           "levels/Level_" + std::to_string(i) + ".json"));
        }
    }

    // Loads the saved level and runs its first frame; the player gets some health.
    LevelManager* LoadSaved()
    {
        templates->Load(save.Data().m_levelIndex);
        Step();
        LevelManager* level = LevelManager::Instance();
        // Levels built without a player come through here too, so both pointers are checked.
        if (level && level->PlayerStatus())
        {
            // With 10 health, the single hit of 50 used in the tests kills.
            level->PlayerStatus()->SetHealth(10);
        }
        return level;
    }

    Engine::GameObject* AddUnit(LevelManager* level, const char* tag)
    {
        // Parented to the level, so the unit goes when the level does. The tag is set before
        // AddUnit, so the level can already tell what kind of unit it gets.
        Engine::GameObject* unit = Engine::GameObject::Create(tag, level->transform());
        unit->SetTag(tag);
        level->AddUnit(unit);
        return unit;
    }

    Game::SaveDataManager save;
    // Points at a component of the "Game" object made in SetUp; the fixture does not own it.
    Helpers::SceneTemplateManager* templates = nullptr;
};

TEST_F(LevelManagerTest, ShouldWalkTheLevelsInOrderThenDrawADifferentOneEachTime)
{
    UseLevelCount(5);
    std::vector<int> order;
    // With five levels, the first four completions go in order: 0 to 1, 1 to 2, 2 to 3 and 3 to 4.
    for (int i = 0; i < 4; ++i)
    {
        LoadSaved()->CompleteLevel();
        order.push_back(save.Data().m_levelIndex);
    }
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(save.Data().m_levelCount, 4);
    // From the fifth completion on the next level is drawn, so only its range and its difference
    // from the current level can be checked.
    for (int i = 0; i < 40; ++i)
    {
        const int current = save.Data().m_levelIndex;
        LoadSaved()->CompleteLevel();
        EXPECT_NE(save.Data().m_levelIndex, current) << "completion " << i + 5;
        EXPECT_GE(save.Data().m_levelIndex, 0);
        EXPECT_LT(save.Data().m_levelIndex, 5);
    }
    // Over many draws: never the current level, every other one seen.
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
    {
        // Level 2 is current, and 9 completions are more than the 5 levels, so this is a draw
        // among 0, 1, 3 and 4.
        const int next = LevelManager::ChooseNextLevel(2, 9, 5);
        ASSERT_NE(next, 2);
        seen.insert(next);
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 3, 4}));
    EXPECT_EQ(LevelManager::ChooseNextLevel(0, 3, 1), 0) << "a single level follows itself";
}

TEST_F(LevelManagerTest, ShouldChooseFromTheWrappedLevelWhenTheSavedIndexIsPastTheTemplates)
{
    struct Case
    {
        int completions;
        bool random;
    };
    // With 0 completions the levels still go in order, so level 1 leads to 2. With 5, more than
    // the three levels, the next one is drawn and may be 0 or 2.
    for (const Case c : {Case{0, false}, Case{5, true}})
    {
        // The index wraps by the number of templates: 7 modulo 3 is 1.
        save.Data().m_levelIndex = 7; // level 1 of 3
        save.Data().m_levelCount = c.completions;
        LevelManager* level = LoadSaved();
        EXPECT_EQ(templates->CurrentSceneIndex(), 1);
        level->CompleteLevel();
        if (c.random)
        {
            EXPECT_NE(save.Data().m_levelIndex, 1) << "never the level being left";
            EXPECT_LT(save.Data().m_levelIndex, 3);
        }
        else
        {
            EXPECT_EQ(save.Data().m_levelIndex, 2) << "the next one after the level played, in range";
        }
    }
}

TEST_F(LevelManagerTest, ShouldCompleteOnceAndOpenTheFinishedLevelInTheSelection)
{
    std::vector<int> completed;
    Engine::Subscription sub =
        LevelManager::OnLevelCompleted.Subscribe([&](int i) { completed.push_back(i); });
    LevelManager* level = LoadSaved();
    level->CompleteLevel();
    // The second call must change nothing: the index stays 1, the count stays 1 and the event is
    // raised once.
    level->CompleteLevel();
    EXPECT_EQ(level->State(), LevelState::Won);
    EXPECT_EQ(save.Data().m_levelIndex, 1);
    EXPECT_EQ(save.Data().m_levelCount, 1);
    EXPECT_EQ(completed, std::vector<int>{0});
    EXPECT_EQ(save.Data().m_numCompletedLevels, 1) << "completing level 0 opens level 1";
    // Level 1 is loaded next, and completing it would open only level 2. The stored 3 is higher
    // and has to survive.
    save.Data().m_numCompletedLevels = 3;
    LoadSaved()->CompleteLevel();
    EXPECT_EQ(save.Data().m_numCompletedLevels, 3) << "never lowered";
}

TEST_F(LevelManagerTest, ShouldWinOnlyWhenNoEnemyIsLeftOneWasKilledAndTheSpawnerHasEnded)
{
    int wins = 0;
    Engine::Subscription sub = LevelManager::OnFightWon.Subscribe([&](int) { ++wins; });
    // Loaded without LoadSaved, because the enemy must be registered before the first frame, when
    // the starting enemies are counted.
    templates->Load(0);
    LevelManager* level = LevelManager::Instance();
    Engine::GameObject* enemy = AddUnit(level, "Enemy");
    // Without a fighting unit the fight would fall back to Preparing before it could be won.
    AddUnit(level, "PlayerUnit");
    Step();
    EXPECT_EQ(level->EnemyCountOnStart(), 1);
    level->StartFighting();
    EXPECT_EQ(level->State(), LevelState::Fighting);
    // Destroying the enemy only removes it; the kill is counted separately by AddEnemyKill. One
    // kill out of one starting enemy gives progress 1, yet the win still waits for the spawner.
    Engine::Object::Destroy(enemy);
    level->AddEnemyKill();
    Step(2);
    EXPECT_FALSE(level->HasWon()) << "the spawner has not ended";
    EXPECT_FLOAT_EQ(level->Progress(), 1.0f);
    ASSERT_TRUE(StepUntil([level] { return level->GetEnemySpawner()->HasEnded(); }, 120));
    Step();
    EXPECT_TRUE(level->HasWon());
    EXPECT_EQ(level->State(), LevelState::Fighting) << "the state stays Fighting until completion";
    // The win conditions still hold in these frames, so a repeated announcement would show up in
    // the count.
    Step(3);
    EXPECT_EQ(wins, 1) << "announced once";
}

TEST_F(LevelManagerTest, ShouldFallBackToPreparingWhenNoFightingUnitIsLeft)
{
    std::vector<std::string> calls;
    Engine::Subscription a = LevelManager::OnFightStarted.Subscribe([&](int) { calls.push_back("started"); });
    Engine::Subscription b =
        LevelManager::OnFightFellBack.Subscribe([&](int) { calls.push_back("fell back"); });
    LevelManager* level = LoadSaved();
    Engine::GameObject* unit = AddUnit(level, "PlayerUnit");
    AddUnit(level, "Enemy");
    level->StartFighting();
    Step();
    EXPECT_EQ(level->State(), LevelState::Fighting);
    // The player from LoadSaved remains in the level but is no fighting unit, so losing the one
    // PlayerUnit is enough for the fallback.
    Engine::Object::Destroy(unit);
    // Destroy takes effect at the end of a frame, so the level needs a further one to notice the
    // loss.
    Step(2);
    EXPECT_EQ(level->State(), LevelState::Preparing);
    level->StartFighting();
    EXPECT_EQ(level->State(), LevelState::Fighting) << "a fight can start again";
    level->StartFighting();
    EXPECT_EQ(calls, (std::vector<std::string>{"started", "fell back", "started"}))
        << "a running fight starts no other";
}

TEST_F(LevelManagerTest, ShouldReportProgressAsExactlyOneAboveNinetyNinePointFivePercent)
{
    templates->Load(0);
    LevelManager* level = LevelManager::Instance();
    // Progress divides by the starting enemy count, which is still zero here; the result must be 0
    // and not a division by zero.
    EXPECT_FLOAT_EQ(level->Progress(), 0.0f) << "before the first frame no enemy is counted";
    for (int i = 0; i < 1000; ++i)
    {
        AddUnit(level, "Enemy");
    }
    Step();
    ASSERT_EQ(level->EnemyCountOnStart(), 1000);
    // The limit itself is excluded: 995 of 1000 is 0.995 and stays as it is, while 996 of 1000 is
    // 0.996 and becomes 1.
    const std::pair<int, float> cases[] = {{500, 0.5f}, {995, 0.995f}, {996, 1.0f}};
    // Carried over between the cases, so each one adds only the missing kills: 500, then 495, then
    // 1.
    int killed = 0;
    for (const auto& [kills, progress] : cases)
    {
        for (; killed < kills; ++killed)
        {
            level->AddEnemyKill();
        }
        EXPECT_FLOAT_EQ(level->Progress(), progress) << kills;
    }
    // Compared exactly, since EXPECT_FLOAT_EQ would also accept a value a few rounding steps away
    // from 1.
    EXPECT_EQ(level->Progress(), 1.0f);
}

TEST_F(LevelManagerTest, ShouldGoDeadAtThePlayersDeathAndResumeFightingAtTheRevive)
{
    std::vector<std::string> calls;
    Engine::Subscription a =
        LevelManager::OnPlayerDeath.Subscribe([&](int i) { calls.push_back("death " + std::to_string(i)); });
    Engine::Subscription b = LevelManager::OnPlayerRevived.Subscribe(
        [&](int i) { calls.push_back("revive " + std::to_string(i)); });
    Engine::Subscription c =
        LevelManager::OnLevelFailed.Subscribe([&](int i) { calls.push_back("failed " + std::to_string(i)); });
    LevelManager* level = LoadSaved();
    Game::CharacterStatus* player = level->PlayerStatus();
    ASSERT_NE(player, nullptr);
    player->TakeDamage(50, {0, 0, 0}, false, 0);
    EXPECT_EQ(level->State(), LevelState::Dead);
    EXPECT_FALSE(level->IsPlaying());
    level->StartFighting();
    EXPECT_EQ(level->State(), LevelState::Dead) << "a fight starts only from Preparing";
    player->Revive();
    EXPECT_EQ(level->State(), LevelState::Fighting) << "also after dying while preparing";
    // The failure is announced with the level's index even though the player has been revived and
    // the state is Fighting.
    level->OnPlayerDeniedRevive();
    EXPECT_EQ(calls, (std::vector<std::string>{"death 0", "revive 0", "failed 0"}));
}

TEST_F(LevelManagerTest, ShouldPayPendingGoldToALivingPlayerOnly)
{
    LevelManager* level = LoadSaved();
    Game::CharacterStatus* player = level->PlayerStatus();
    player->TakeDamage(50, {0, 0, 0}, false, 0);
    // The gold is added while the player is dead, so it has to wait as pending instead of being
    // dropped.
    level->AddPendingGold(60);
    Step(2);
    EXPECT_EQ(level->PlayerLootHolder()->GetLootCount(Game::LootType::Gold), 0) << "not while dead";
    player->Revive();
    player->SetHealth(10);
    // One frame with a living player pays the whole 60 and leaves nothing pending.
    Step();
    EXPECT_EQ(level->PlayerLootHolder()->GetLootCount(Game::LootType::Gold), 60);
    EXPECT_EQ(level->PendingGold(), 0);
}

TEST_F(LevelManagerTest, ShouldSkipWhatNeedsAPlayerInALevelWithout)
{
    // Replaces the levels from SetUp before anything is loaded, so LoadSaved finds no player and
    // sets no health.
    UseLevelCount(2, false);
    LevelManager* level = LoadSaved();
    EXPECT_TRUE(Engine::Log::Contains("has no active object tagged \"Player\"", Engine::LogLevel::Warning));
    EXPECT_EQ(level->UnitCount(), 0u);
    level->AddPendingGold(10);
    Step(2);
    EXPECT_EQ(level->PendingGold(), 10) << "kept for a player";
    // Completion must not depend on a player: the state, and the saved index going from 0 to 1,
    // change as usual.
    level->CompleteLevel();
    EXPECT_EQ(level->State(), LevelState::Won);
    EXPECT_EQ(save.Data().m_levelIndex, 1);
}

TEST_F(LevelManagerTest, ShouldFindSpawnPointsByIdAndNeverForAnEmptyOne)
{
    LevelManager* level = LoadSaved();
    EXPECT_EQ(level->GetPlayerSpawnPoint(""), nullptr);
    EXPECT_EQ(level->GetPlayerSpawnPoint("Nowhere"), nullptr);
    ASSERT_NE(level->GetPlayerSpawnPoint("Bridge"), nullptr);
    // The x of 3 is the position LevelJson gives the Bridge object.
    EXPECT_FLOAT_EQ(level->GetPlayerSpawnPoint("Bridge")->transform()->position().x, 3.0f);
}

TEST_F(LevelManagerTest, ShouldSkipDestroyedUnitsBeforeAndAfterThePrune)
{
    LevelManager* level = LoadSaved();
    ASSERT_EQ(level->UnitCount(), 1u) << "the player";
    EXPECT_EQ(level->UnitTypeAt(0), Game::CharacterType::Player);
    Engine::GameObject* enemy = AddUnit(level, "Enemy");
    // Gone at once, but its entry is dropped only in the next frame step. Until then, code walking
    // the units by index must expect null.
    Engine::Object::DestroyImmediate(enemy);
    EXPECT_EQ(level->CountUnits("Enemy"), 0) << "before the frame step prunes it";
    EXPECT_EQ(level->UnitAt(1), nullptr);
    Step();
    EXPECT_EQ(level->UnitCount(), 1u);
}

TEST_F(LevelManagerTest, ShouldLeaveTheNewManagerInPlaceWhenTheOldOneIsDestroyed)
{
    templates->Load(0);
    LevelManager* first = LevelManager::Instance();
    templates->Load(1);
    LevelManager* second = LevelManager::Instance();
    // Both managers exist at this point, and the newer one has already taken over the instance and
    // the registry. When the old one is torn down, it may clear these only if they still point at
    // itself.
    ASSERT_NE(first, second);
    EXPECT_EQ(Game::IUnitRegistry::Current(), second);
    Step(); // the old level goes at the end of this frame
    EXPECT_EQ(LevelManager::Instance(), second);
    EXPECT_EQ(Game::IUnitRegistry::Current(), second);
    EXPECT_EQ(Game::ICharacterContext::Current(), second);
    // This time the destroyed manager is the current one, so the instance and the registry must
    // become null rather than dangle.
    Engine::Object::DestroyImmediate(templates->CurrentScene());
    EXPECT_EQ(LevelManager::Instance(), nullptr);
    EXPECT_EQ(Game::IUnitRegistry::Current(), nullptr);
}

} // namespace
