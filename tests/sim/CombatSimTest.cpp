// Level 0's fight in the main scene: an enemy set down in the player's melee reach, while the
// level fights with a unit of its formation alive, dies after ceil(health / strength) swings, and
// every hit's number comes from the damage-number pool.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/DamageText.h"
#include "game/combat/EnemySpawner.h"
#include "game/combat/UnitInput.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{

using Game::GameManager;
using Game::LevelManager;

// Boots the main scene on an empty data folder, stages one duel and follows it frame by frame with
// three separate tallies: swings begun, health drops seen and damage numbers shown. Each must
// equal health divided by strength, rounded up, so a wasted swing or a missing number fails on its
// own. SetUp picks the asset root, data folder and ad settings before the scene loads; the test
// then quiets the units and the waves before it starts the fight.
class CombatSimTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
        // The process id keeps test processes that run at the same time out of each other's
        // folder; the removal below clears what an earlier process with the same id may have left.
        dataDir =
            std::filesystem::temp_directory_path() / ("tollbrook-combatsim-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Engine::Application::SetDataDir(dataDir.string());
        Sdk::AdSdkSettings settings;
        settings.sdkKey = "combat-sim-key";
        settings.initMode = Sdk::AdSdkInitMode::Instant;
        Sdk::AdMediationSdk::UseSettings(settings);
        ASSERT_TRUE(Engine::SceneManager::LoadSceneNow(1));
        ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized() && LevelManager::Instance(); }));
        Step(2);
    }
    void TearDown() override
    {
        // The world goes first, so that nothing in it still uses the folder when that is deleted.
        WorldTest::TearDown();
        std::filesystem::remove_all(dataDir);
    }

    std::filesystem::path dataDir;
};

TEST_F(CombatSimTest, ShouldKillAnEnemyInReachAfterHealthOverStrengthSwingsWithPooledNumbers)
{
    LevelManager* level = LevelManager::Instance();
    Game::CharacterStatus* player = level->PlayerStatus();
    ASSERT_NE(player, nullptr);
    // A fight with no living unit of the formation falls back to preparing, so one must be there
    // before the fight starts.
    ASSERT_TRUE(StepUntil([level] { return level->CountUnits(LevelManager::PLAYER_UNIT_TAG) > 0; }, 120))
        << "the formation's first unit comes";
    for (auto* unit : level->gameObject()->GetComponentsInChildren<Game::UnitInput>())
    {
        unit->m_aggroRange = 0.0f; // the player alone fights the enemy
    }
    level->GetEnemySpawner()->m_waves.clear();
    std::string error;
    Engine::AssetRef<Engine::Template> enemyTemplate;
    ASSERT_TRUE(enemyTemplate.Load("templates/characters/MeleeEnemy.json", error)) << error;
    Game::CharacterStatus* enemy =
        Engine::Instantiate(*enemyTemplate.Get(), level->transform())->GetComponent<Game::CharacterStatus>();
    ASSERT_NE(enemy, nullptr);
    enemy->gameObject()->GetComponent<Game::UnitInput>()->m_aggroRange = 0.0f; // it stands
    Step();
    level->StartFighting();
    ASSERT_EQ(level->State(), Game::LevelState::Fighting);

    const int strength = player->GetStats().strength;
    ASSERT_GT(strength, 0);
    const int health = enemy->Health();
    // Integer division rounded up: health 10 and strength 3 give 12 / 3 = 4 swings, while health 9
    // gives 11 / 3 = 3. The check above keeps the divisor from being zero.
    const int expectedSwings = (health + strength - 1) / strength;
    enemy->transform()->SetPosition(player->transform()->position() + player->transform()->forward() * 1.0f);

    auto* animator = player->gameObject()->GetComponentInChildren<Game::CharacterAnimator>();
    ASSERT_NE(animator, nullptr);
    Engine::GameObject* pool = world->Find("PoolTextDamage");
    ASSERT_NE(pool, nullptr);
    std::map<Engine::GameObject*, bool> wasShown; // every number lent shows once
    int numbers = 0;
    const auto countNumbers = [&]
    {
        for (Engine::Transform* child : pool->transform()->Children())
        {
            Engine::GameObject* go = child->gameObject();
            const auto* text = go->GetComponent<Game::DamageText>();
            ASSERT_NE(text, nullptr) << "the pool lends damage numbers";
            const bool shown = go->activeSelf();
            // Counts the change from hidden to shown, so a number visible for many frames adds
            // one. An object met for the first time starts as hidden in the map. The value must be
            // the full strength even for the last hit, when less health than that may be left.
            numbers += shown && !wasShown[go] && text->Value() == strength;
            wasShown[go] = shown;
        }
    };
    int swings = 0;
    int hits = 0;
    bool wasAttacking = false;
    int lastHealth = health;
    for (int frame = 0; frame < 600 && !enemy->IsDead(); ++frame)
    {
        Step();
        // Counts only the frame in which an attack begins: false, true, true, false, true gives
        // two swings.
        swings += animator->IsAttacking() && !wasAttacking;
        wasAttacking = animator->IsAttacking();
        if (enemy->Health() < lastHealth)
        {
            ++hits;
            lastHealth = enemy->Health();
        }
        countNumbers();
    }
    ASSERT_TRUE(enemy->IsDead());
    EXPECT_EQ(hits, expectedSwings);
    EXPECT_EQ(swings, expectedSwings) << "one hit per swing, none wasted";
    // Counting goes on after the death, so a late number for the last hit is still seen and a
    // surplus one would break the equality.
    for (int frame = 0; frame < 40; ++frame)
    {
        Step();
        countNumbers();
    }
    EXPECT_EQ(numbers, expectedSwings);
}

} // namespace
