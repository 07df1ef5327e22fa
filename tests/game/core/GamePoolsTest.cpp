// The game's pools on the real main scene: every pool is made in the init routine, loot comes
// from the pool of its type with the template's pose, and a level switch takes back every
// lent object while the handles kept elsewhere still test valid.
#include "game/core/AudioManager.h"
#include "game/core/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/core/TimeScaleManager.h"
#include "helpers/events/EventManager.h"
#include "sdk/ads/AdMediationSdk.h"
#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Game::GameManager;
using Game::LootType;

class GamePoolsTest : public TestSupport::MainSceneLoadTest
{
protected:
    Helpers::ObjectPool* Pool(const char* name) const
    {
        Engine::GameObject* go = world->Find(name);
        return go ? go->GetComponent<Helpers::ObjectPool>() : nullptr;
    }
};

TEST_F(GamePoolsTest, ShouldMakeEveryPoolInTheInitRoutineAndNotBefore)
{
    const char* names[] = {"PoolWood",      "PoolStone", "PoolGold", "PoolGoldBar", "PoolTextLootCollected",
                           "PoolTextDamage"};
    for (const char* name : names)
    {
        ASSERT_NE(Pool(name), nullptr) << name;
        EXPECT_FALSE(Pool(name)->Initialized()) << name << " waits for the init routine";
    }
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    for (const char* name : names)
    {
        Helpers::ObjectPool* pool = Pool(name);
        EXPECT_TRUE(pool->Initialized()) << name;
        EXPECT_EQ(pool->gameObject()->transform()->childCount(), pool->Capacity()) << name;
        EXPECT_EQ(pool->InUseCount(), 0) << name;
    }
    EXPECT_EQ(Engine::Log::ErrorCount(), 0) << "every pool has its template";
}

TEST_F(GamePoolsTest, ShouldLendLootFromThePoolOfItsTypeAndTakeItAllBackAtALevelSwitch)
{
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    std::vector<Game::ObjectHandle> kept;
    kept.push_back(GameManager::AcquireNewLoot(LootType::Wood, {1, 0, 2}));
    kept.push_back(GameManager::AcquireNewLoot(LootType::Wood, {2, 0, 2}));
    kept.push_back(GameManager::AcquireNewLoot(LootType::GoldBar, {3, 0, 2}));
    ASSERT_TRUE(kept[0].IsValid());
    EXPECT_EQ(kept[0].pool.Get(), Pool("PoolWood"));
    EXPECT_EQ(kept[2].pool.Get(), Pool("PoolGoldBar"));
    EXPECT_FLOAT_EQ(kept[1].obj->transform()->position().x, 2.0f);
    EXPECT_FALSE(GameManager::AcquireNewLoot(LootType::Invalid, {0, 0, 0}).IsValid());

    bool ended = false;
    Engine::Subscription token = GameManager::OnSwitchLevelEnd.Subscribe([&](int) { ended = true; });
    GameManager::Instance()->SwitchLevel(1, "", false);
    ASSERT_TRUE(StepUntil([&] { return ended; }));
    token.Reset();

    EXPECT_EQ(Pool("PoolWood")->InUseCount(), 0);
    EXPECT_EQ(Pool("PoolGoldBar")->InUseCount(), 0);
    for (const Game::ObjectHandle& h : kept)
    {
        EXPECT_TRUE(h.IsValid()) << "pooled objects outlive the level";
        EXPECT_FALSE(h.obj->activeSelf());
    }
    // A handle kept past the switch cannot take back the next lending of its slot.
    Game::ObjectHandle next = GameManager::AcquireNewLoot(LootType::Wood, {0, 0, 0});
    ASSERT_EQ(next.indexInPool, 0);
    kept[0].Free();
    EXPECT_TRUE(next.obj->activeSelf());
    EXPECT_EQ(Pool("PoolWood")->InUseCount(), 1);
}

// Not a pool, but the same boot: the main scene brings the game's one audio manager, with the
// shipped sound table.
TEST_F(GamePoolsTest, MainSceneBringsTheAudioManagerWithTheSoundTable)
{
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    Game::AudioManager* audio = Game::AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    EXPECT_NE(audio->GetSoundData("button_click"), nullptr);
    audio->PlaySound("button_click");
    EXPECT_EQ(audio->PlayingOneShotCount(), 1u);
}

} // namespace
