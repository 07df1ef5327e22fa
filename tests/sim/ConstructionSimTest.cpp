// The first loop on level 0's real scene: the player goes to a home tree, chops it, picks up the
// wood, carries it to the bridge site and pays; the frame stage goes up. Saved, and started again
// in a fresh world on the same data folder, the site's progress, the counts and the carried stack
// come back.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "game/loot/LootHolder.h"
#include "game/loot/Resource.h"
#include "game/production/ConstructionTrigger.h"
#include "game/save/SaveDataManager.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/sim/MainSceneTest.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

using Game::GameManager;
using Game::LevelManager;
using Game::LootType;

class ConstructionSimTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        dataDir =
            std::filesystem::temp_directory_path() / ("tollbrook-sitesim-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Boot();
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        std::filesystem::remove_all(dataDir);
    }
    // Starts the game on the data folder as a new launch would.
    void Boot()
    {
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
        Engine::Application::SetDataDir(dataDir.string());
        Sdk::AdSdkSettings settings;
        settings.sdkKey = "site-sim-key";
        settings.initMode = Sdk::AdSdkInitMode::Instant;
        Sdk::AdMediationSdk::UseSettings(settings);
        ASSERT_TRUE(Engine::SceneManager::LoadSceneNow(1));
        ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized() && LevelManager::Instance(); }));
        Step(2);
    }

    static LevelManager* Level() { return LevelManager::Instance(); }
    static Game::LootHolder* Holder() { return Level()->PlayerLootHolder(); }
    static Game::ConstructionTrigger* Bridge() { return TestSupport::FindSite("level0-bridge"); }
    void MovePlayerTo(const Engine::Vec3& p)
    {
        Level()->PlayerObject()->transform()->SetPosition({p.x, 0.0f, p.z});
        Step(3);
    }

    std::filesystem::path dataDir;
};

TEST_F(ConstructionSimTest, ShouldChopCarryPayAndComeBackAfterARestart)
{
    Game::ConstructionTrigger* bridge = Bridge();
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->CurrentStateIndex(), -1);
    const int woodNeeded = bridge->GetMaxCount(LootType::Wood);

    // The nearest home tree, chopped from the bottom up while the player stands beside it.
    const Engine::Vec3 start = Level()->PlayerObject()->transform()->position();
    Game::Resource* nearest = nullptr;
    for (const auto& ref : Level()->Resources())
    {
        Game::Resource* r = ref.Get();
        if (r && r->m_lootType == LootType::Wood && r->transform()->position().z < -6.5f &&
            (!nearest || glm::distance(r->transform()->position(), start) <
                             glm::distance(nearest->transform()->position(), start)))
        {
            nearest = r;
        }
    }
    ASSERT_NE(nearest, nullptr) << "a tree on the home island";
    const Engine::Vec3 treeAt = nearest->transform()->position();
    MovePlayerTo(treeAt + Engine::Vec3(1.2f, 0, 0));
    const Game::CharacterStatus* player = Level()->PlayerStatus();
    for (int swing = 0; swing < 20; ++swing)
    {
        for (const auto& ref : Level()->Resources())
        {
            Game::Resource* r = ref.Get();
            if (r && !r->IsDestroyed() && r->IsGrounded() &&
                glm::distance(r->transform()->position(), treeAt) < 3.0f)
            {
                Game::Resource::HitByWeapon(r, player, player->GetPosition());
                break;
            }
        }
        Step(30);
    }
    // Pick up what fell.
    Step(60);
    for (int pass = 0; pass < 3; ++pass)
    {
        for (const auto& ref : Level()->Loots())
        {
            const Game::Loot* loot = ref.Get();
            if (loot && loot->State() == Game::LootState::Idle)
            {
                MovePlayerTo(loot->Position());
            }
        }
    }
    const int carried = Holder()->GetLootCount(LootType::Wood);
    ASSERT_GE(carried, woodNeeded) << "one tree gives the frame's wood";

    // Into the site: the wood is paid and the first stage shows after its delay.
    MovePlayerTo(bridge->transform()->position());
    ASSERT_TRUE(StepUntil([&] { return bridge->CurrentStateIndex() == 0; }, 120));
    EXPECT_EQ(bridge->UpgradeLevel(), 1);
    ASSERT_TRUE(StepUntil([&] { return !bridge->IsPaymentBlocked(); }, 120));
    Step(5);
    std::vector<int32_t> paid;
    bridge->GetProgressCounts(paid);
    const int wood = Holder()->GetLootCount(LootType::Wood);
    EXPECT_EQ(wood, std::max(0, carried - woodNeeded - paid[0]));
    // Step off so that nothing more is paid, and let the flights end.
    MovePlayerTo(start);
    Step(120);
    const std::size_t stack = Holder()->LootStack().size();
    GameManager::GetSaveDataManager()->Save();

    Restart();
    Boot();
    Game::ConstructionTrigger* again = Bridge();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->CurrentStateIndex(), 0);
    EXPECT_EQ(again->UpgradeLevel(), 1);
    std::vector<int32_t> restored;
    again->GetProgressCounts(restored);
    EXPECT_EQ(restored, paid);
    EXPECT_EQ(Holder()->GetLootCount(LootType::Wood), wood);
    EXPECT_EQ(Holder()->LootStack().size(), stack);
}

} // namespace
