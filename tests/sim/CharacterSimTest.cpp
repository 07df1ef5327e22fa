// The player on the real main scene and level templates: the first press after the privacy flow
// starts the level once (and again after a switch), the joystick walks the player away from the
// camera while the camera follows, and a switch to a spawn point keeps the camera's offset.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"
#include "game/camera/CameraMovement.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameUIManager.h"
#include "game/ui/HUD.h"
#include "helpers/ui/UILayer.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/sim/MainSceneTest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using Engine::Vec2;
using Engine::Vec3;
using Game::GameManager;
using Game::LevelManager;

class CharacterSimTest : public TestSupport::MainSceneTest
{
protected:
    void SetUp() override
    {
        // The scene is loaded first, and the subscription is made on top of it.
        MainSceneTest::SetUp();
        // Level starts come at the first press, after the fixture's steps.
        starts = LevelManager::OnLevelStart.Subscribe([this](int level) { startedLevels.push_back(level); });
    }
    void TearDown() override
    {
        // Ended before the scene is torn down, so the callback, which holds `this`, cannot run
        // during or after it.
        starts.Reset();
        MainSceneTest::TearDown();
    }

    // One frame with these pointer events.
    void Frame(std::vector<Engine::PointerEvent> events = {})
    {
        Engine::Input::BeginFrame(events, false);
        Step();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            Frame();
        }
    }
    static Engine::PointerEvent Pointer(Engine::PointerEvent::Type type, Vec2 p) { return {type, 0, p}; }
    // Press, drag `offset` over ten frames, hold for `holdFrames`, release.
    void Drag(Vec2 from, Vec2 offset, int holdFrames)
    {
        Frame({Pointer(Engine::PointerEvent::Type::Down, from)});
        for (int i = 1; i <= 10; ++i)
        {
            Frame({Pointer(Engine::PointerEvent::Type::Move, from + offset * (float(i) / 10.0f))});
        }
        Frames(holdFrames);
        Frame({Pointer(Engine::PointerEvent::Type::Up, from + offset)});
    }
    // Runs frames until the switch is over, but 1000 at most, so one that never ends cannot hang
    // the test. Three more frames let the new level settle.
    void SwitchTo(int level, const std::string& spawnPoint)
    {
        GameManager::Instance()->SwitchLevel(level, spawnPoint, false);
        for (int i = 0; i < 1000 && GameManager::Instance()->IsSwitchingLevel(); ++i)
        {
            Frame();
        }
        Frames(3);
    }
    // Looked up at each call and not stored, because a level switch may replace the player.
    static Engine::Transform* PlayerTransform()
    {
        return LevelManager::Instance()->PlayerObject()->transform();
    }
    static Engine::Transform* Camera() { return LevelManager::Instance()->Camera()->transform(); }

    Engine::Subscription starts;
    std::vector<int> startedLevels;
};

TEST_F(CharacterSimTest, ShouldStartEachLoadedLevelOnceAtTheFirstPress)
{
    // Presses start a level only after the privacy flow, so without this the checks below would
    // fail for another reason.
    ASSERT_TRUE(Game::GameUIManager::Instance()->IsPrivacyPolicyDone());
    Frames(30);
    EXPECT_TRUE(startedLevels.empty()) << "no start without a press";
    // A tap without movement: the press alone has to start the level, not the walking.
    Drag({270, 240}, {0, 0}, 2);
    EXPECT_EQ(startedLevels, std::vector<int>{0});
    Drag({270, 240}, {0, 0}, 2);
    EXPECT_EQ(startedLevels, std::vector<int>{0}) << "once per loaded level";

    SwitchTo(1, "");
    // The switch by itself must not start the level; the count stays at 1 until the next press.
    EXPECT_EQ(startedLevels.size(), 1u);
    Drag({270, 240}, {0, 0}, 2);
    EXPECT_EQ(startedLevels, (std::vector<int>{0, 1})) << "again after a switch";
}

TEST_F(CharacterSimTest, ShouldWalkThePlayerWithTheJoystickAndFollowWithTheCamera)
{
    const Vec3 start = PlayerTransform()->position();
    // Measured before anything moves; the camera has to come back to this same offset once the
    // player rests.
    const Vec3 offset = Camera()->position() - start;
    Drag({270, 240}, {0, 120}, 60);
    const Vec3 up = PlayerTransform()->position();
    EXPECT_GT(up.z - start.z, 2.0f) << "stick up walks away from the camera";
    EXPECT_NEAR(up.x, start.x, 0.1f);
    Frames(120); // the player stops under drag; the camera catches up
    const Vec3 rest = PlayerTransform()->position();
    EXPECT_LT(glm::distance(Camera()->position(), rest + offset), 0.1f) << "followed at the same offset";

    Drag({270, 240}, {120, 0}, 60);
    // Compared with `rest`, the position after the first walk, so only the second drag counts.
    EXPECT_GT(PlayerTransform()->position().x - rest.x, 2.0f) << "right walks to +X";
    EXPECT_GT(PlayerTransform()->position().y, -0.2f) << "on the ground";
}

TEST_F(CharacterSimTest, ShouldWalkRelativeToTheCameraYawAndFromYawZeroWithoutARig)
{
    // The rig turned to yaw 90 and bound again: stick up walks along +X.
    Game::CameraMovement* rig = LevelManager::Instance()->Camera();
    // Only the yaw matters for walking. At yaw 90 the camera looks along +X, so the stick's up has
    // to turn into +X while z stays the same.
    rig->transform()->SetRotation(Engine::Math::Euler(45, 90, 0));
    rig->Create();
    Vec3 start = PlayerTransform()->position();
    Drag({270, 240}, {0, 120}, 20);
    EXPECT_GT(PlayerTransform()->position().x - start.x, 1.0f);
    EXPECT_NEAR(PlayerTransform()->position().z, start.z, 0.1f);

    // No rig: logged once, and up is +Z.
    Engine::Log::ClearCapture();
    // From here on Camera() must not be used in this test, since it goes through the rig; only the
    // player is read.
    Engine::Object::Destroy(rig->gameObject());
    // Lets the player come to rest from the drag before, so the new start position holds no
    // leftover movement.
    Frames(60);
    start = PlayerTransform()->position();
    Drag({270, 240}, {0, 120}, 20);
    // A second drag, so that a message written once per drag would show up as 2.
    Drag({270, 240}, {0, 120}, 20);
    EXPECT_GT(PlayerTransform()->position().z - start.z, 1.0f);
    int logged = 0;
    for (const Engine::LogEntry& e : Engine::Log::Entries())
    {
        logged += e.text.find("no camera rig") != std::string::npos;
    }
    EXPECT_EQ(logged, 1) << "the missing rig is logged once";
}

TEST_F(CharacterSimTest, ShouldNotWalkWhileAPopupIsOpenOrTheLevelIsDead)
{
    const Vec3 start = PlayerTransform()->position();
    Game::HUD::Instance()->OnButtonLevelSelection();
    Frames(30);
    // Fatal, because without an open pop-up the drag below would prove nothing.
    ASSERT_GE(Game::GameUIManager::Instance()->PopupWindowCount(), 1);
    Drag({270, 240}, {0, 120}, 30);
    EXPECT_LT(glm::distance(PlayerTransform()->position(), start), 0.05f) << "a pop-up is open";
    Game::GameUIManager::Instance()->CloseAllUIElements(static_cast<int>(Helpers::UILayer::PopupWindow));
    Frames(60);
    // The pop-up has to be gone first; otherwise it would be what holds the player still, and the
    // check for the Dead state would pass for the wrong reason.
    ASSERT_EQ(Game::GameUIManager::Instance()->PopupWindowCount(), 0);

    Game::CharacterStatus* player = LevelManager::Instance()->PlayerStatus();
    // Damage equal to the current health is enough to kill, whatever the player's maximum is.
    player->TakeDamage(player->Health(), start, false, 0);
    ASSERT_EQ(LevelManager::Instance()->State(), Game::LevelState::Dead);
    Drag({270, 240}, {0, 120}, 30);
    EXPECT_LT(glm::distance(PlayerTransform()->position(), start), 0.05f) << "the level is Dead";
    player->Revive();
    Drag({270, 240}, {0, 120}, 30);
    // Shows that the earlier drags failed to move the player because of the state, and not because
    // the input did not arrive.
    EXPECT_GT(PlayerTransform()->position().z - start.z, 1.0f) << "revived: walks again";
}

TEST_F(CharacterSimTest, ShouldGiveARevivedPlayerANewHealthBar)
{
    Game::CharacterStatus* player = LevelManager::Instance()->PlayerStatus();
    EXPECT_TRUE(player->HealthBarCreated());
    EXPECT_NE(player->HealthBar(), nullptr) << "made from the game UI manager's template";

    player->TakeDamage(player->Health(), Vec3(0.0f), false, 0);
    player->Revive();
    Frames(2);
    ASSERT_NE(player->HealthBar(), nullptr) << "made again after the revive";
    EXPECT_EQ(player->HealthBar()->transform()->parent(),
              Game::GameUIManager::Instance()->ParentOfElements());

    // The wait has to outlast the invulnerability, or the damage below would be ignored and the
    // bar would stay.
    Frames(200); // past the revive's 3 s of invulnerability
    player->TakeDamage(player->Health(), Vec3(0.0f), false, 0);
    Frames(60);
    EXPECT_EQ(player->HealthBar(), nullptr) << "removed at death";
}

TEST_F(CharacterSimTest, ShouldKeepTheCameraOffsetAtASpawnPoint)
{
    const Vec3 offset = Camera()->position() - PlayerTransform()->position();
    // Level 0 is already the current one, so this goes through a switch to the same level with
    // another spawn point.
    SwitchTo(0, "Bridge");
    Frames(120);
    const Vec3 player = PlayerTransform()->position();
    // Looked up after the switch, so it belongs to the level that is now loaded.
    const Vec3 point = LevelManager::Instance()->GetPlayerSpawnPoint("Bridge")->transform()->position();
    EXPECT_NEAR(player.x, point.x, 0.05f);
    EXPECT_NEAR(player.z, point.z, 0.05f);
    EXPECT_LT(glm::distance(Camera()->position(), player + offset), 0.1f);
    Drag({270, 240}, {0, 120}, 30);
    EXPECT_GT(PlayerTransform()->position().z - player.z, 1.0f)
        << "the rescue point is the spawn, and it walks";
    // Checked after the player has walked more than 1 away, so StartPosition has to be the
    // recorded spawn and not the current position.
    EXPECT_NEAR(LevelManager::Instance()->PlayerStatus()->GetCharacterMovement()->StartPosition().z, point.z,
                0.05f);
}

} // namespace
