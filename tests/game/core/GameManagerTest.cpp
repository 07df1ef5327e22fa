// GameManager on the real main scene: the init gate, the start-up camera, the one-instance rule,
// level switches, damage numbers, background pause, and start-up when ads are off.
#include "game/core/GameManager.h"
#include "game/combat/DamageText.h"

#include "game/core/GameConstants.h"

#include "game/core/AudioManager.h"
#include "game/core/UnitRegistry.h"
#include "helpers/ui/UIManager.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/Tween.h"
#include "game/save/SaveDataCodec.h"
#include "helpers/ads/AdMediationManager.h"
#include "helpers/core/TimeScaleManager.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "sdk/ads/AdMediationSdk.h"
#include "tests/sim/MainSceneTest.h"
#include "tests/support/CleanProcess.h"

#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Game::GameManager;
using Game::GameManagerState;

// Boots the real main scene with an ad SDK whose behaviour each test picks, then steps frames and
// checks the game manager from outside. Boot creates the manager; the ad init event opens a gate;
// the next frame runs the init routine, after which level switches, damage numbers and the
// start-up camera can be tested. Much of the state is static and belongs to the current world.
// Save files have to be written before Boot, because the manager takes its data from them at
// start-up.
constexpr const char* TEST_SDK_KEY = "spine-test-key-3141";

class GameManagerTest : public TestSupport::MainSceneDataTest
{
protected:
    // Loads the main scene with the ad SDK set up as given.
    GameManager* Boot(Sdk::AdSdkInitMode mode, double initDelaySeconds = 0.0, std::string key = TEST_SDK_KEY)
    {
        Sdk::AdSdkSettings settings;
        settings.sdkKey = std::move(key);
        settings.initMode = mode;
        settings.initDelaySeconds = initDelaySeconds;
        Launch(settings);
        GameManager* gm = GameManager::Instance();
        // ASSERT_NE returns without a value and can't be used in a function that returns a
        // pointer. A missing manager is recorded as a failure here and the null still goes back to
        // the caller.
        EXPECT_NE(gm, nullptr);
        return gm;
    }

    // A started enemy with that health that can be hit again at once.
    Game::CharacterStatus* Enemy(int health)
    {
        Engine::GameObject* enemy = Engine::GameObject::Create("Enemy");
        enemy->SetTag("Enemy");
        auto* status = enemy->AddComponent<Game::CharacterStatus>();
        // Health and cooldown are set before the frame step, so the component starts with them. A
        // cooldown of 0 lets a test land two hits a frame apart.
        status->m_stats.maxHealth = health;
        status->m_takeDamageCooldown = 0.0f;
        Step();
        return status;
    }

    // The shown damage numbers: (value, position) of every active pooled text.
    struct ShownNumber
    {
        int value;
        Engine::Vec3 position;
    };
    std::vector<ShownNumber> ShownDamageNumbers() const
    {
        std::vector<ShownNumber> out;
        // No pool object counts as no numbers shown, so tests can ask before the first text has
        // appeared.
        Engine::GameObject* pool = world->Find("PoolTextDamage");
        if (!pool)
        {
            return out;
        }
        // The result follows the order of the pool's children, not the order of the hits. The
        // delayed number test relies on this when it reads the later text at index 1.
        for (Engine::Transform* child : pool->transform()->Children())
        {
            if (child->gameObject()->activeSelf())
            {
                auto* text = child->gameObject()->GetComponent<Game::DamageText>();
                // An active child without a DamageText is reported with -1 and not skipped, so it
                // upsets the expected count or value.
                out.push_back({text ? text->Value() : -1, child->position()});
            }
        }
        return out;
    }

    // Puts a save file into the data folder, as an earlier run would have left it.
    void WriteSave(const Game::SaveData& save) const
    {
        std::vector<uint8_t> bytes;
        Game::SaveCodec::Encode(save, bytes);
        std::ofstream out(dataDir / "Tollbrook.dat", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// 600 frames are 10 s, and in that time no timeout opens the gate in place of the SDK. A level
// index of -1 means that no level has been chosen.
TEST_F(GameManagerTest, ShouldStayNotInitWithNoLevelUntilTheAdSdkReports)
{
    Boot(Sdk::AdSdkInitMode::Never);
    Step(600);
    EXPECT_EQ(GameManager::State(), GameManagerState::NotInit);
    EXPECT_STREQ(GameManager::StateName(), "NotInit");
    EXPECT_EQ(GameManager::CurrentLevelIndex(), -1);
    EXPECT_TRUE(world->Find("StartupCamera")->activeSelf()) << "the start-up camera keeps rendering";
}

TEST_F(GameManagerTest, ShouldRunTheInitRoutineInTheFrameStepAfterAdInitEvent)
{
    Boot(Sdk::AdSdkInitMode::Never);
    // These frames let the manager start before the event is sent by hand. The SDK itself stays
    // silent in this mode.
    Step(3);
    // The SDK's callback arrives between two frame steps, as from the pump.
    Helpers::EventManager::ProcessEventNow(Helpers::AdInitEvent());
    EXPECT_EQ(GameManager::State(), GameManagerState::NotInit) << "the event only opens the gate";
    Step();
    EXPECT_EQ(GameManager::State(), GameManagerState::Init);
    EXPECT_EQ(GameManager::CurrentLevelIndex(), 0) << "the saved level of a new install";
    EXPECT_EQ(GameManager::Instance()->FrameCountAfterInit(), 1) << "the init frame counts as the first";
    EXPECT_TRUE(GameManager::Instance()->Skins().IsUnlocked(Game::GameConstants::royalSkinName));
    EXPECT_TRUE(GameManager::Instance()->GetIdleGold().IsCreated());
}

TEST_F(GameManagerTest, ShouldInitOnTheFrameTheDelayedSdkCallbackArrives)
{
    Boot(Sdk::AdSdkInitMode::Delayed, 0.5);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    // The SDK starts in the first frame (the manager's start), 0.5 s before its callback.
    EXPECT_GE(realtime, FRAME + 0.5);
    // The allowed window is one frame wide: the callback is due 0.5 s after the first frame and is
    // seen in the next step. The 1e-9 absorbs rounding in the summed frame times.
    EXPECT_LE(realtime, FRAME + 0.5 + FRAME + 1e-9);
    EXPECT_STREQ(GameManager::StateName(), "Init");
}

TEST_F(GameManagerTest, ShouldSwitchTheStartupCameraOffOnTheEleventhFrameInInit)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    Engine::GameObject* camera = world->Find("StartupCamera");
    ASSERT_NE(camera, nullptr);
    // The reference turns false if the object is destroyed. It is checked before the last read of
    // the raw pointer, which also shows that the camera is switched off and not removed.
    Engine::Ref<Engine::GameObject> cameraRef(camera);
    // The counter is 1 after the init frame, so this loop ends at 10 with the camera still on. The
    // step after it makes 11 and switches it off.
    while (GameManager::Instance()->FrameCountAfterInit() < 10)
    {
        EXPECT_TRUE(camera->activeSelf()) << "frame " << GameManager::Instance()->FrameCountAfterInit();
        Step();
    }
    EXPECT_TRUE(camera->activeSelf()) << "still on in frame 10";
    Step();
    EXPECT_EQ(GameManager::Instance()->FrameCountAfterInit(), 11);
    ASSERT_TRUE(cameraRef);
    EXPECT_FALSE(camera->activeSelf());
}

// The settings are spoiled before the boot, and the SDK mode is one that never reports. The reset
// therefore belongs to the manager's creation and doesn't wait for the init gate.
TEST_F(GameManagerTest, ShouldInitialiseTheTweeningLibraryWithItsDefaultsAtCreation)
{
    Engine::Tweens::Defaults().defaultEase = Engine::Ease::Linear; // left behind by someone
    Engine::Tweens::Defaults().defaultAutoPlay = false;
    Boot(Sdk::AdSdkInitMode::Never);
    EXPECT_EQ(Engine::Tweens::Defaults().defaultEase, Engine::Tweens::Settings{}.defaultEase);
    EXPECT_TRUE(Engine::Tweens::Defaults().defaultAutoPlay);
}

TEST_F(GameManagerTest, ShouldDestroyASecondGameManagerAndKeepTheFirst)
{
    GameManager* first = Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));

    auto copy = Engine::Template::FromJson(nlohmann::json::parse(R"({"name": "GameManager 2", "components": [
            {"type": "SceneTemplateManager"}, {"type": "GameManager"}]})"),
                                           "second game manager");
    Engine::GameObject* second = Engine::Instantiate(*copy);
    ASSERT_NE(second, nullptr);
    // A raw pointer can't tell that its object is gone. The reference can, once the step has
    // carried out the destruction.
    Engine::Ref<Engine::GameObject> secondRef(second);
    Step();
    EXPECT_FALSE(secondRef) << "the second one destroys its object";
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_EQ(GameManager::State(), GameManagerState::Init);
    Step(5);
    // The one listener left is the first manager's. A duplicate has to give up before it
    // subscribes, or the count would be 2.
    EXPECT_EQ(Helpers::EventManager::Bus().ListenerCount(Helpers::AdInitEvent::ID), 1u)
        << "the second one never subscribed";
}

// Brings the game to Init before each test and records the level and the real time of each switch
// start and end. The subscriptions are made after init, so the lists leave out anything raised
// during the boot.
class GameManagerSwitchTest : public GameManagerTest
{
protected:
    void SetUp() override
    {
        GameManagerTest::SetUp();
        gm = Boot(Sdk::AdSdkInitMode::Instant);
        ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
        startToken = GameManager::OnSwitchLevelStart.Subscribe(
            [this](int level)
            {
                started.push_back(level);
                startedAt = realtime;
            });
        endToken = GameManager::OnSwitchLevelEnd.Subscribe(
            [this](int level)
            {
                ended.push_back(level);
                endedAt = realtime;
            });
    }
    void UseTimes(float minLoadingTime)
    {
        // The current data is copied and one field changed, so the switch runs with all the other
        // shipped values and the object in use is not edited.
        auto data = std::make_shared<Game::GameManagerData>(GameManager::Data());
        data->m_minLoadingTime = minLoadingTime;
        gm->UseData(data);
    }

    GameManager* gm = nullptr;
    Engine::Subscription startToken, endToken;
    std::vector<int> started;
    std::vector<int> ended;
    double startedAt = 0.0;
    double endedAt = 0.0;
};

TEST_F(GameManagerSwitchTest, ShouldTakeAtLeastTheMinimumLoadingTimeOfRealTime)
{
    UseTimes(1.5f); // longer than the fade of 0.4 s in the main scene
    gm->SwitchLevel(2, "", false);
    EXPECT_TRUE(gm->IsSwitchingLevel());
    ASSERT_TRUE(StepUntil([&] { return !ended.empty(); }));
    EXPECT_EQ(started, std::vector<int>{2});
    EXPECT_EQ(ended, std::vector<int>{2});
    EXPECT_GE(endedAt - startedAt, 1.5 - 1e-9);
    // The three frames of slack cover the steps the switch itself takes. A much later end would
    // mean that the fade and the minimum time were added together instead of running side by side.
    EXPECT_LT(endedAt - startedAt, 1.5 + 3 * FRAME);
    EXPECT_EQ(GameManager::CurrentLevelIndex(), 2);
    // The saved index follows the switch, so the next start would open level 2.
    EXPECT_EQ(GameManager::GetSaveDataManager()->Data().m_levelIndex, 2);
    EXPECT_FALSE(gm->IsSwitchingLevel());
}

TEST_F(GameManagerSwitchTest, ShouldEndRightAfterTheLoadWhenTheFadeIsLongerThanTheMinimum)
{
    UseTimes(0.1f);
    gm->SwitchLevel(1, "", false);
    ASSERT_TRUE(StepUntil([&] { return !ended.empty(); }));
    // The fade of 0.4 s of game time decides, not the minimum loading time.
    EXPECT_GE(endedAt - startedAt, 0.4 - 1e-9);
    EXPECT_LT(endedAt - startedAt, 0.4 + 3 * FRAME);
}

TEST_F(GameManagerSwitchTest, ShouldIgnoreARequestDuringASwitchOrOutsideTheLevelRange)
{
    // Valid indices run from 0 to the count minus 1. A request outside them is dropped and not
    // wrapped, unlike a saved index, which wraps at start-up.
    const int levelCount = GameManager::GetSceneTemplateManager()->SceneCount();
    for (int bad : {-1, levelCount, levelCount + 5})
    {
        gm->SwitchLevel(bad, "", false);
        EXPECT_FALSE(gm->IsSwitchingLevel()) << bad;
    }
    EXPECT_TRUE(started.empty());

    gm->SwitchLevel(1, "", true);
    Step();
    gm->SwitchLevel(2, "", false); // during the first
    ASSERT_TRUE(StepUntil([&] { return !ended.empty(); }));
    // If the second request had been queued, it would have had more than 3 s here to show up in
    // the lists.
    Step(200);
    EXPECT_EQ(started, std::vector<int>{1});
    EXPECT_EQ(ended, std::vector<int>{1});
    EXPECT_EQ(GameManager::CurrentLevelIndex(), 1);
    // The last argument of SwitchLevel asks for the review prompt. The first call passed true and
    // the refused one false, so exactly one request is expected.
    EXPECT_EQ(GameManager::GetAdTimeManager()->ReviewPromptRequests(), 1);
}

TEST_F(GameManagerSwitchTest, ShouldRestartTheSameLevelThroughTheFullSwitch)
{
    // The level index stays 0 through a restart, so the reference to the old scene object is what
    // proves that the level was really rebuilt.
    Engine::Ref<Engine::GameObject> before(GameManager::GetSceneTemplateManager()->CurrentScene());
    gm->RestartLevel();
    ASSERT_TRUE(StepUntil([&] { return !ended.empty(); }));
    EXPECT_EQ(ended, std::vector<int>{0});
    EXPECT_GE(endedAt - startedAt, GameManager::Data().m_minLoadingTime - 1e-6);
    Step();
    EXPECT_FALSE(before) << "the old level object was replaced";
    EXPECT_NE(GameManager::CurrentLevel(), nullptr);
}

TEST_F(GameManagerSwitchTest, ShouldWaitForTheFadeInGameTimeWhilePaused)
{
    // With no minimum loading time, the fade is the one thing left that can hold the switch back.
    UseTimes(0.0f);
    Helpers::TimeScaleManager::Pause();
    gm->SwitchLevel(1, "", false);
    // 120 frames are 2 s of real time, five times the fade of 0.4 s. A fade run on real time would
    // have finished long before.
    Step(120);
    EXPECT_TRUE(ended.empty()) << "the fade waits in game time";
    Helpers::TimeScaleManager::Unpause();
    EXPECT_TRUE(StepUntil([&] { return !ended.empty(); }, 60));
}

TEST_F(GameManagerTest, ShouldLeaveNoServiceBehindWhenTheWorldGoes)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    Helpers::TimeScaleManager::Pause();
    Game::UnitRegistry registry;
    Game::IUnitRegistry::SetCurrent(&registry);
    // These checks show that every service was there beforehand. Without them the null checks
    // further down could pass for services that had not existed at all.
    EXPECT_NE(GameManager::GetSaveDataManager(), nullptr);
    EXPECT_NE(GameManager::GetSceneTemplateManager(), nullptr);
    EXPECT_NE(GameManager::GetAdTimeManager(), nullptr);
    EXPECT_NE(GameManager::CurrentLevel(), nullptr);
    EXPECT_NE(Game::AudioManager::Instance(), nullptr);
    EXPECT_NE(Helpers::TimeScaleManager::Instance(), nullptr);
    EXPECT_EQ(Helpers::TimeScaleManager::PauseRequestCount(), 1);
    EXPECT_EQ(Game::IUnitRegistry::Current(), &registry);

    // A new world starts with nothing of the old one: no manager, no pause, no registry.
    world.reset();
    // The old world is destroyed in the statement before this one. Assigning the new world
    // directly would build it while the old one still existed, and the old one's clean-up would
    // then run last.
    world = std::make_unique<Engine::World>();
    EXPECT_EQ(GameManager::Instance(), nullptr);
    EXPECT_EQ(GameManager::State(), GameManagerState::NotInit);
    EXPECT_EQ(GameManager::GetSaveDataManager(), nullptr);
    EXPECT_EQ(GameManager::GetSceneTemplateManager(), nullptr);
    EXPECT_EQ(GameManager::GetAdTimeManager(), nullptr);
    EXPECT_EQ(GameManager::CurrentLevelIndex(), -1);
    EXPECT_EQ(Game::AudioManager::Instance(), nullptr);
    EXPECT_EQ(Helpers::UIManager::InstanceBase(), nullptr);
    EXPECT_EQ(Helpers::TimeScaleManager::Instance(), nullptr);
    EXPECT_EQ(Helpers::TimeScaleManager::PauseRequestCount(), 0);
    EXPECT_EQ(Game::IUnitRegistry::Current(), nullptr);

    // And the main scene boots in it as in the first (the ad SDK, like a real one, is the
    // process's: it starts again only on a clean process).
    TestSupport::ResetProcessState();
    Boot(Sdk::AdSdkInitMode::Instant);
    EXPECT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
}

TEST_F(GameManagerTest, ShouldShowAFatalDamageNumberAtOnceAndOthersAfterTheDelayWhereTheCharacterIsThen)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    const float delay = GameManager::Data().m_damageTextEventDelay;
    // The test moves the enemy and hits it again one frame after the first hit. A very short delay
    // could show the first number before the second hit is checked.
    ASSERT_GT(delay, 0.1f);

    Game::CharacterStatus* status = Enemy(10);
    Engine::GameObject* enemy = status->gameObject();
    enemy->transform()->SetPosition({1.0f, 0.0f, 0.0f});
    status->TakeDamage(5, enemy->transform()->position(), false, 0);
    EXPECT_TRUE(ShownDamageNumbers().empty()) << "a non-fatal hit waits";

    Step(); // past the hit's invulnerability
    enemy->transform()->SetPosition({4.0f, 0.0f, 2.0f});
    // The first hit leaves 5 of 10 health, so 7 is fatal. The number shown is the full 7 and not
    // the 5 that were left.
    status->TakeDamage(7, enemy->transform()->position(), false, 0);
    auto shown = ShownDamageNumbers();
    ASSERT_EQ(shown.size(), 1u) << "the killing blow shows at once";
    EXPECT_EQ(shown[0].value, 7);
    EXPECT_NEAR(shown[0].position.x, 4.0f, 0.31f) << "shifted at random along x";

    // The first hit landed at x = 1 and the second at x = 4. Moving on to 6 tells apart the place
    // of the hit and the place at the end of the delay, since the sideways shift stays within
    // 0.31.
    enemy->transform()->SetPosition({6.0f, 0.0f, -1.0f});
    ASSERT_TRUE(StepUntil([&] { return ShownDamageNumbers().size() == 2; }, 120));
    EXPECT_GE(Engine::Time::GameTime(), delay - 1e-6);
    // The list is a snapshot, so it has to be read again to include the second text.
    shown = ShownDamageNumbers();
    EXPECT_EQ(shown[1].value, 5);
    EXPECT_NEAR(shown[1].position.x, 6.0f, 0.31f) << "where the character is when the delay ends";
    EXPECT_TRUE(GameManager::Instance()->PendingDamageNumbers().empty());
}

TEST_F(GameManagerTest, ShouldShowNoNumberForZeroAndAHealWithPlus)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    EXPECT_EQ(Game::DamageText::Spawn(0, Engine::Vec3(0.0f), Engine::Quat(1, 0, 0, 0)), nullptr);
    EXPECT_TRUE(ShownDamageNumbers().empty());
    // A heal is passed as negative damage: -4 is shown as "+4". A value of 0 gives no text object,
    // so callers have to expect null.
    Game::DamageText* heal = Game::DamageText::Spawn(-4, Engine::Vec3(0.0f), Engine::Quat(1, 0, 0, 0));
    ASSERT_NE(heal, nullptr);
    ASSERT_TRUE(heal->m_text);
    EXPECT_EQ(heal->m_text->m_text, "+4");
    EXPECT_EQ(ShownDamageNumbers().size(), 1u);
}

TEST_F(GameManagerTest, ShouldDropADelayedDamageNumberWhoseCharacterIsGone)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    Game::CharacterStatus* status = Enemy(10);
    // 3 of 10 health is not fatal, so the number is put in the queue and its character is
    // destroyed while it waits.
    status->TakeDamage(3, Engine::Vec3(0.0f), false, 0);
    Engine::Object::Destroy(status->gameObject());
    // This is as long as the delayed number above is given to appear. The empty queue below shows
    // that the entry was dropped and not left waiting.
    Step(120);
    EXPECT_TRUE(ShownDamageNumbers().empty());
    EXPECT_TRUE(GameManager::Instance()->PendingDamageNumbers().empty());
}

TEST_F(GameManagerTest, ShouldReleaseOnlyItsOwnPauseWhenComingBackFromTheBackground)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    Step(2);
    Helpers::TimeScaleManager::Pause(); // a settings window is open
    world->BroadcastApplicationPause(true);
    // One request comes from the window and one from going to the background.
    EXPECT_EQ(Helpers::TimeScaleManager::PauseRequestCount(), 2);
    world->BroadcastApplicationPause(false);
    // The manager has to remember whether it holds a pause of its own. If each resume released
    // one, the second would take away the window's request and the count would fall to 0.
    world->BroadcastApplicationPause(false); // a second resume notification
    Step();
    EXPECT_EQ(Helpers::TimeScaleManager::PauseRequestCount(), 1);
    EXPECT_TRUE(Helpers::TimeScaleManager::IsPaused()) << "the window still holds game time";
}

TEST_F(GameManagerTest, ShouldHandTheAdManagerEachUnitWithItsOwnKind)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    Step();
    Helpers::AdMediationManager* ads = GameManager::GetAdMediationManager();
    ASSERT_NE(ads, nullptr);
    ASSERT_EQ(ads->AdUnitIds().size(), Game::GameConstants::adUnitIds.size());
    // Only the units flagged rewarded become rewarded ad objects; the interstitial stays out.
    std::vector<int> rewarded;
    for (const Helpers::AdObject& ad : ads->Ads())
        rewarded.push_back(ad.AdId);
    std::vector<int> expected;
    // An ad's id is its index in the unit table, so the expected list is built from the flags by
    // position. The last check ties the same result to the constant the game uses, so flags and
    // constant have to change together.
    for (std::size_t i = 0; i < Game::GameConstants::adIsReward.size(); ++i)
        if (Game::GameConstants::adIsReward[i]) expected.push_back(static_cast<int>(i));
    EXPECT_EQ(rewarded, expected);
    EXPECT_EQ(rewarded, std::vector<int>{Game::GameConstants::adIdRewarded});
}

TEST_F(GameManagerTest, ShouldStartWithoutAdsWhenTheKeyIsMissingAndNeverPrintAKey)
{
    Boot(Sdk::AdSdkInitMode::Delayed, 0.5, "");
    // 10 frames are about 0.17 s, well short of the SDK's 0.5 s delay. Getting through init this
    // early shows that the manager didn't wait for a callback.
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }, 10)) << "no SDK wait without a key";
    EXPECT_TRUE(Engine::Log::Contains("key is not set", Engine::LogLevel::Error));
    // The error also names the environment variable that supplies the key, so the reader of the
    // log knows what to set.
    EXPECT_TRUE(Engine::Log::Contains(Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE));
    Helpers::AdMediationManager* ads = GameManager::GetAdMediationManager();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(ads->AdsOff());
    EXPECT_EQ(ads->State(), Helpers::AdState::Uninitialized);
}

TEST_F(GameManagerTest, ShouldStartWithoutAdsWhenTheSdkFailsToInitialise)
{
    std::vector<Sdk::ConsentDialogState> consent;
    // Collects the consent state of each ad init event. It writes through a reference to the
    // vector outside, which therefore has to outlive it.
    struct Listener final : Helpers::IEventListener
    {
        explicit Listener(std::vector<Sdk::ConsentDialogState>& out) : out(out) {}
        void OnEvent(const Helpers::BaseEvent& e) override
        {
            out.push_back(Helpers::EventCast<Helpers::AdInitEvent>(e)->config.consentDialogState);
        }
        std::vector<Sdk::ConsentDialogState>& out;
    } listener(consent);
    // Listening starts before the boot so that no event sent during it is missed.
    Helpers::EventManager::AddListener(&listener, Helpers::AdInitEvent::ID);

    Boot(Sdk::AdSdkInitMode::Fail, 0.25);
    const bool initialised = StepUntil([] { return GameManager::IsInitialized(); }, 60);
    // The listener lives on the stack, so it is removed before the first ASSERT. A failing ASSERT
    // returns at once and would leave the event bus with a pointer to a dead object.
    Helpers::EventManager::RemoveListener(&listener, Helpers::AdInitEvent::ID);
    ASSERT_TRUE(initialised);
    EXPECT_TRUE(Engine::Log::Contains("failed to initialise", Engine::LogLevel::Error));
    // A failed SDK start still sends one init event, with the consent state unknown. That event
    // opens the same gate as a successful start, so the game goes on without ads.
    EXPECT_EQ(consent, std::vector<Sdk::ConsentDialogState>{Sdk::ConsentDialogState::Unknown});
    EXPECT_TRUE(GameManager::GetAdMediationManager()->AdsOff());
}

TEST_F(GameManagerTest, ShouldNeverWriteTheSdkKeyToTheLog)
{
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    EXPECT_FALSE(Engine::Log::Contains(TEST_SDK_KEY));
    // The SDK did start with this key, so the key was in use while the log stayed free of it.
    EXPECT_EQ(GameManager::GetAdMediationManager()->State(), Helpers::AdState::Initialized);
}

TEST_F(GameManagerTest, ShouldKeepCountingPlayTimeAfterHundredsOfHours)
{
    // 150 hours: a float there has a step of 1/32 s, so adding 1/60 s a frame to it directly
    // would leave it standing still.
    constexpr float LONG_PLAY = 150.0f * 3600.0f;
    Game::SaveData save;
    save.m_totalPlayTime = LONG_PLAY;
    WriteSave(save);
    Boot(Sdk::AdSdkInitMode::Never);
    // Shows that the save file was found and read; with a fresh save the totals below would start
    // from 0.
    ASSERT_FALSE(GameManager::Instance()->IsNewInstall());
    Step(600); // 10 s
    // The expected total is 540000 + 10 = 540010 s. A bound of 1e-6 is finer than a float can
    // resolve at that size, so the running total needs more precision than the saved copy, which
    // is compared more loosely below.
    EXPECT_NEAR(GameManager::Instance()->TotalPlayTime(), LONG_PLAY + 10.0, 1e-6);
    EXPECT_NEAR(GameManager::GetSaveDataManager()->Data().m_totalPlayTime, LONG_PLAY + 10.0f, 0.05f);
}

TEST_F(GameManagerTest, ShouldKeepTheSavedGraphicsQualityAndClampOneThisBuildLacks)
{
    const int levels = Engine::QualitySettings::LevelCount();
    ASSERT_GE(levels, 2);
    struct QualityCase
    {
        int saved;
        int applied;
    };
    // The last case saves an index four past the count, which has to come down to the highest
    // level, `levels - 1`.
    for (const QualityCase& c : {QualityCase{0, 0}, QualityCase{1, 1}, QualityCase{levels + 4, levels - 1}})
    {
        // The save is applied during the boot, so each case needs a fresh fixture. Calling
        // TearDown before SetUp keeps the pairs balanced with the calls the test framework makes
        // around the whole test.
        TearDown();
        SetUp();
        Game::SaveData save;
        save.m_settings.graphicsQuality = c.saved;
        WriteSave(save);
        Boot(Sdk::AdSdkInitMode::Never);
        EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), c.applied) << "saved " << c.saved;
        // Picks a level that differs from the applied one: 1 when that is 0, else 0. One frame
        // later the saved choice must be back, so the manager restores it while running and not
        // just at start-up.
        Engine::QualitySettings::SetQualityLevel(c.applied == 0 ? 1 : 0); // changed behind the save's back
        Step();
        EXPECT_EQ(Engine::QualitySettings::GetQualityLevel(), c.applied) << "saved " << c.saved;
    }
}

TEST_F(GameManagerTest, ShouldAcceptOnlyKnownAdModesForARun)
{
    for (const char* mode : {"instant", "never", "fail", "delayed"})
    {
        EXPECT_TRUE(GameManager::SetAdSdkInitModeForRun(mode)) << mode;
    }
    // The names are compared with case, so "Instant" is refused although "instant" is known, and
    // an empty name doesn't fall back to a default.
    for (const char* mode : {"", "Instant", "sometimes"})
    {
        EXPECT_FALSE(GameManager::SetAdSdkInitModeForRun(mode)) << mode;
    }
}

// A saved level index outside the level range wraps around (-1 is the last level) with one
// warning, and the game plays that level; one inside the range loads as it is, quietly.
struct SavedLevelCase
{
    // Used as the readable name of the case when a test is listed or fails.
    const char* label;
    int saved;
    int played;
};
TOLLBROOK_PRINT_CASE_AS_LABEL(SavedLevelCase, label)

class GameManagerSavedLevelTest : public GameManagerTest, public ::testing::WithParamInterface<SavedLevelCase>
{
};

// With three levels, 7 becomes 7 - 6 = 1 and -5 becomes -5 + 6 = 1. The % operator alone would
// give -2 for -5, because in C++ the remainder keeps the sign of the left side.
TEST_P(GameManagerSavedLevelTest, ShouldPlayTheSavedLevelWrappedIntoTheLevelRange)
{
    const SavedLevelCase& c = GetParam();
    Game::SaveData save;
    save.m_levelIndex = c.saved;
    WriteSave(save);
    Boot(Sdk::AdSdkInitMode::Instant);
    ASSERT_TRUE(StepUntil([] { return GameManager::IsInitialized(); }));
    EXPECT_EQ(GameManager::CurrentLevelIndex(), c.played);
    ASSERT_NE(world->Find("Level_" + std::to_string(c.played)), nullptr) << "the level is built";
    // Wrapping changes every index outside the range and none inside it, so comparing saved with
    // played tells whether the warning is due.
    const bool outside = c.saved != c.played;
    EXPECT_EQ(Engine::Log::Count("is not one of the 3 levels"), outside ? 1 : 0);
    // The wrapped index also replaces the bad one in the save data.
    EXPECT_EQ(GameManager::GetSaveDataManager()->Data().m_levelIndex, c.played);
}

// The played values hold for three levels, as does the count in the warning text. Adding a level
// to the game means working them out again.
INSTANTIATE_TEST_SUITE_P(SavedIndex, GameManagerSavedLevelTest,
                         ::testing::Values(SavedLevelCase{"inside", 1, 1}, SavedLevelCase{"the count", 3, 0},
                                           SavedLevelCase{"past the end", 7, 1},
                                           SavedLevelCase{"minus one", -1, 2},
                                           SavedLevelCase{"far below", -5, 1}),
                         TestSupport::LabelName());

} // namespace
