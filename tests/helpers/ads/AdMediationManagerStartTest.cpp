// AdMediationManager start-up: unit ids cleaned and units made for rewarded entries only, the
// manager Initialized before the SDK answers, AdInitEvent raised from the pump's callback with
// the SDK's configuration, and the privacy question derived from it.
#include "helpers/ads/AdMediationManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "sdk/ads/AdMediationSdk.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Helpers::AdMediationManager;
using Helpers::AdState;
using Sdk::ConsentDialogState;

// Drives the ad manager's start-up against SDK settings chosen by each test and records what it
// announces. The fixture puts a manager into a fresh world and registers the recorder for
// AdInitEvent; the recorder stores the configuration carried by each event. A test sets the SDK
// settings first, then calls CreateOnStart, then steps the world, because with a key set the SDK's
// answer arrives during a step. Checks made before the step cover what CreateOnStart does by
// itself, and those after it cover the callback.
struct InitRecorder final : Helpers::IEventListener
{
    void OnEvent(const Helpers::BaseEvent& e) override
    {
        configs.push_back(Helpers::EventCast<Helpers::AdInitEvent>(e)->config);
        statesSeen.push_back(manager ? manager->State() : AdState::Uninitialized);
    }
    std::vector<Sdk::AdSdkConfiguration> configs;
    std::vector<AdState> statesSeen;
    AdMediationManager* manager = nullptr;
};

class AdMediationManagerStartTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        manager = Engine::GameObject::Create("Ads")->AddComponent<AdMediationManager>();
        // Set before the listener is registered, so that an event can read the manager's state
        // instead of falling back to Uninitialized.
        recorder.manager = manager;
        Helpers::EventManager::AddListener(&recorder, Helpers::AdInitEvent::ID);
    }
    void TearDown() override
    {
        // The event manager was given the address of a fixture member, so the listener has to go
        // before the fixture is destroyed.
        Helpers::EventManager::RemoveListener(&recorder, Helpers::AdInitEvent::ID);
        WorldTest::TearDown();
    }
    // Has to run before CreateOnStart, which starts the SDK with whatever settings are in place.
    // The key is non-empty here; the test without a key bypasses this helper.
    void Configure(ConsentDialogState consent, Sdk::AdSdkInitMode mode = Sdk::AdSdkInitMode::Instant)
    {
        Sdk::AdSdkSettings settings;
        settings.sdkKey = "unit-test-key";
        settings.initMode = mode;
        settings.consentDialogState = consent;
        Sdk::AdMediationSdk::UseSettings(settings);
    }

    AdMediationManager* manager = nullptr;
    InitRecorder recorder;
};

TEST_F(AdMediationManagerStartTest, ShouldCleanTheUnitIdsAndMakeUnitsForRewardedEntriesOnly)
{
    Configure(ConsentDialogState::DoesNotApply);
    // Whitespace goes from inside an id as well as from its ends: " 6d1e 0f83\tc2a4b957 " becomes
    // "6d1e0f83c2a4b957". The flags pair with the ids by position, so entry 0 is cleaned and kept
    // in the id list but gets no unit.
    manager->CreateOnStart({" 6d1e 0f83\tc2a4b957 ", "3f9c2a7d41e8b065\n", "ffff"}, {false, true, true});
    EXPECT_EQ(manager->AdUnitIds(),
              (std::vector<std::string>{"6d1e0f83c2a4b957", "3f9c2a7d41e8b065", "ffff"}));
    ASSERT_EQ(manager->Ads().size(), 2u);
    // Position in Ads() and AdId differ once an entry is skipped: Ads()[0] has AdId 1 here, so one
    // can't be used in place of the other.
    EXPECT_EQ(manager->Ads()[0].AdId, 1) << "the AdId is the index in the unit list";
    EXPECT_EQ(manager->Ads()[0].UnitID, "3f9c2a7d41e8b065");
    EXPECT_EQ(manager->Ads()[1].AdId, 2);
    for (const auto& ad : manager->Ads())
    {
        EXPECT_EQ(ad.m_state, AdState::Initialized);
        EXPECT_EQ(ad.m_placementName, "");
    }
}

TEST_F(AdMediationManagerStartTest, ShouldBeInitializedAtOnceAndRaiseAdInitFromTheSdkCallback)
{
    Configure(ConsentDialogState::Applies);
    manager->CreateOnStart({"a", "b"}, {false, true});
    EXPECT_EQ(manager->State(), AdState::Initialized) << "does not wait for the SDK";
    EXPECT_TRUE(recorder.configs.empty()) << "the callback comes from the pump, not from CreateOnStart";
    Step();
    ASSERT_EQ(recorder.configs.size(), 1u);
    EXPECT_EQ(recorder.configs[0].consentDialogState, ConsentDialogState::Applies);
    EXPECT_TRUE(recorder.configs[0].isSuccessfullyInitialized);
    EXPECT_FALSE(manager->AdsOff());
    EXPECT_FALSE(Engine::Log::Contains("unit-test-key"));
}

TEST_F(AdMediationManagerStartTest, ShouldAskForConsentUnlessOnlineAndTheSdkSaysItDoesNotApply)
{
    struct ConsentCase
    {
        ConsentDialogState state;
        bool online;
        bool expected;
    };
    // Only one combination answers false: online together with DoesNotApply. Being offline turns
    // the same consent state into true, and Unknown counts as a reason to ask.
    const std::vector<ConsentCase> cases = {
        {ConsentDialogState::DoesNotApply, true, false},
        {ConsentDialogState::DoesNotApply, false, true},
        {ConsentDialogState::Applies, true, true},
        {ConsentDialogState::Unknown, true, true},
    };
    for (const ConsentCase& c : cases)
    {
        // Each case gets a new world and manager by running the fixture's own hooks. Tearing down
        // first balances the SetUp the framework already ran, and its final TearDown matches the
        // last SetUp here. The recorder is a member and keeps its entries across cases, so this
        // test doesn't count events.
        TearDown();
        SetUp();
        Configure(c.state);
        Engine::Application::SetOnline(c.online);
        manager->CreateOnStart({"a", "b"}, {false, true});
        Step();
        EXPECT_EQ(AdMediationManager::ShouldShowPrivacyPolicy(), c.expected)
            << Sdk::ConsentDialogStateName(c.state) << (c.online ? " online" : " offline");
    }
}

TEST_F(AdMediationManagerStartTest, ShouldRaiseAdInitWithADefaultConfigurationAndStayOffWithoutAKey)
{
    Sdk::AdMediationSdk::UseSettings(Sdk::AdSdkSettings{});
    manager->CreateOnStart({"a", "b"}, {false, true});
    // Checked before any step, so the event must have been raised inside CreateOnStart itself.
    ASSERT_EQ(recorder.configs.size(), 1u) << "raised at once: no SDK will answer";
    EXPECT_EQ(recorder.configs[0].consentDialogState, ConsentDialogState::Unknown);
    EXPECT_EQ(manager->State(), AdState::Uninitialized);
    EXPECT_TRUE(manager->AdsOff());
    EXPECT_TRUE(manager->Ads().empty());
    // A step gives a late callback its chance to arrive; the count staying at 1 shows the event
    // isn't raised a second time.
    Step();
    EXPECT_EQ(recorder.configs.size(), 1u);
    EXPECT_TRUE(AdMediationManager::ShouldShowPrivacyPolicy()) << "consent state unknown";
}

} // namespace
