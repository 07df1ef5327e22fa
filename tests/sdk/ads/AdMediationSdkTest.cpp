// Ad SDK stand-in start-up: when the initialised callback comes in each mode, what it carries,
// that it only ever arrives from the pump, and the settings file's damaged inputs.
#include "sdk/ads/AdMediationSdk.h"

#include "engine/core/Time.h"
#include "tests/support/CleanProcess.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

namespace
{

using Sdk::AdMediationSdk;
using Sdk::AdSdkConfiguration;
using Sdk::AdSdkInitMode;
using Sdk::AdSdkSettings;
using Sdk::ConsentDialogState;

// Pump takes the time as an argument, so the tests choose the moment by hand and no real waiting
// is needed. What the callback delivers is copied into `received`.
class AdMediationSdkTest : public ::testing::Test
{
protected:
    // Also called by hand from the init mode test, so it has to clear what an earlier round
    // received.
    void SetUp() override
    {
        received.clear();
        AdSdkSettings settings;
        settings.sdkKey = "test-key";
        settings.initDelaySeconds = 2.0;
        settings.consentDialogState = ConsentDialogState::Applies;
        AdMediationSdk::UseSettings(settings);
        // The callback holds `this`, so it may be called only while the fixture lives.
        AdMediationSdk::SetSdkInitializedCallback([this](const AdSdkConfiguration& c)
                                                  { received.push_back(c); });
    }
    // As a member it is built before SetUp runs and destroyed after the test, so it encloses the
    // settings and the callback set there.
    TestSupport::CleanProcess clean; // InitializeSdk notes the engine's real time

    // The key has to be set before InitializeSdk. As the start is at time 0, the values given to
    // Pump read as seconds since the start.
    void StartWithKey(const std::string& key = "test-key")
    {
        AdMediationSdk::SetSdkKey(key);
        AdMediationSdk::InitializeSdk(); // at real time 0 (no frame has run)
    }

    std::vector<AdSdkConfiguration> received;
};

// The delay bound is inclusive: with a delay of 2.0 nothing comes at 1.99, and the callback comes
// at exactly 2.0.
TEST_F(AdMediationSdkTest, ShouldDeliverTheCallbackFromThePumpOnceTheDelayHasPassed)
{
    StartWithKey();
    EXPECT_TRUE(received.empty()) << "never from inside InitializeSdk";
    AdMediationSdk::Pump(1.99);
    EXPECT_TRUE(received.empty());
    AdMediationSdk::Pump(2.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].isSuccessfullyInitialized);
    EXPECT_EQ(received[0].consentDialogState, ConsentDialogState::Applies);
    EXPECT_TRUE(AdMediationSdk::IsInitialized());
    // Well past the delay, a further pump must not deliver the same result again.
    AdMediationSdk::Pump(10.0);
    EXPECT_EQ(received.size(), 1u) << "one callback per initialisation";
}

TEST_F(AdMediationSdkTest, ShouldAnswerEachInitModeAsTheCommandLineAsks)
{
    // An empty optional means no callback has come, which differs from a callback that reports
    // failure. For Fail the table reads: nothing at first, then false.
    struct ModeCase
    {
        AdSdkInitMode mode;
        std::optional<bool> firstPump;  // callback at the first pump: its success flag
        std::optional<bool> afterDelay; // callback by the end of the delay
    };
    const std::vector<ModeCase> cases = {
        {AdSdkInitMode::Instant, true, true},
        {AdSdkInitMode::Delayed, std::nullopt, true},
        {AdSdkInitMode::Never, std::nullopt, std::nullopt},
        {AdSdkInitMode::Fail, std::nullopt, false},
    };
    for (const ModeCase& c : cases)
    {
        // GoogleTest calls SetUp once per test, not once per round, so each mode resets the
        // process state and sets up again. Otherwise the previous mode's start would carry over.
        TestSupport::ResetProcessState();
        SetUp();
        // Set before the start, so it takes the place of the mode in the settings for this round.
        AdMediationSdk::SetInitModeOverride(c.mode);
        StartWithKey();
        // Still at the start time, so no part of the 2 s delay has passed and only Instant may
        // answer.
        AdMediationSdk::Pump(0.0);
        std::optional<bool> first =
            received.empty() ? std::nullopt : std::optional(received[0].isSuccessfullyInitialized);
        EXPECT_EQ(first, c.firstPump) << Sdk::AdSdkInitModeName(c.mode);
        // 5.0 is past the 2.0 delay, so a callback that has not come by now counts as never
        // coming.
        AdMediationSdk::Pump(5.0);
        // Reads the first entry again: for Instant this is the callback already seen, and the size
        // check below rules out a second one.
        std::optional<bool> later =
            received.empty() ? std::nullopt : std::optional(received[0].isSuccessfullyInitialized);
        EXPECT_EQ(later, c.afterDelay) << Sdk::AdSdkInitModeName(c.mode);
        EXPECT_LE(received.size(), 1u);
    }
}

TEST_F(AdMediationSdkTest, ShouldReportAFailedStartWithAnUnknownConsentStateWhenTheKeyIsEmpty)
{
    StartWithKey("");
    AdMediationSdk::Pump(5.0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].isSuccessfullyInitialized);
    // SetUp configured Applies, yet a failed start must not pass that answer on.
    EXPECT_EQ(received[0].consentDialogState, ConsentDialogState::Unknown);
    EXPECT_FALSE(AdMediationSdk::IsInitialized());
}

TEST_F(AdMediationSdkTest, ShouldRunWorkPostedFromAnotherThreadOnlyAtThePump)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;
    std::thread worker(
        [&] { AdMediationSdk::PostToMainLoop([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    // After the join the work has certainly been posted, so an empty list means it is waiting and
    // not merely late. It also lets this thread read `ranOn` without a race.
    worker.join();
    EXPECT_TRUE(ranOn.empty());
    // No InitializeSdk call was made in this test: the pump runs posted work whether or not the
    // SDK was started.
    AdMediationSdk::Pump(0.0);
    ASSERT_EQ(ranOn.size(), 1u);
    EXPECT_EQ(ranOn[0], mainThread);
}

TEST(AdSdkSettings, ShouldReadEveryMemberAndKeepDefaultsForAbsentOnes)
{
    // Every value in the text differs from the default where the test shows one, such as "instant"
    // against Delayed, so a member that was skipped would be noticed.
    AdSdkSettings settings;
    std::string error;
    ASSERT_TRUE(settings.ReadJson(nlohmann::json::parse(R"({"adMediation": {
        "sdkKey": "k", "initMode": "instant", "initDelaySeconds": 0.25,
        "consentDialogState": "DoesNotApply", "countryCode": "NZ"}})"),
                                  error))
        << error;
    EXPECT_EQ(settings.sdkKey, "k");
    EXPECT_EQ(settings.initMode, AdSdkInitMode::Instant);
    EXPECT_DOUBLE_EQ(settings.initDelaySeconds, 0.25);
    EXPECT_EQ(settings.consentDialogState, ConsentDialogState::DoesNotApply);
    EXPECT_EQ(settings.countryCode, "NZ");

    AdSdkSettings defaults;
    // A file without the "adMediation" section is accepted: ReadJson returns true and the members
    // keep their defaults.
    ASSERT_TRUE(defaults.ReadJson(nlohmann::json::parse(R"({"analytics": {}})"), error));
    EXPECT_EQ(defaults.initMode, AdSdkInitMode::Delayed);
    EXPECT_EQ(defaults.consentDialogState, ConsentDialogState::Unknown);
}

TEST(AdSdkSettings, ShouldNameTheBadMemberOfADamagedFile)
{
    // Each entry pairs a valid JSON text with the name its error must contain. The cases go from a
    // wrong shape at the top, through a wrong type and an unknown name, to a delay out of range.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {R"([1, 2])", "top level"},
        {R"({"adMediation": 3})", "\"adMediation\""},
        {R"({"adMediation": {"sdkKey": 12}})", "sdkKey"},
        {R"({"adMediation": {"initMode": "sometimes"}})", "initMode"},
        {R"({"adMediation": {"initDelaySeconds": -1}})", "initDelaySeconds"},
        {R"({"adMediation": {"initDelaySeconds": "soon"}})", "initDelaySeconds"},
        {R"({"adMediation": {"consentDialogState": "Maybe"}})", "consentDialogState"},
    };
    for (const auto& [text, member] : cases)
    {
        // Fresh objects for each case, so an error text from the case before cannot satisfy the
        // search.
        AdSdkSettings settings;
        std::string error;
        EXPECT_FALSE(settings.ReadJson(nlohmann::json::parse(text), error)) << text;
        EXPECT_NE(error.find(member), std::string::npos) << text << " -> " << error;
    }
}

// ApplyEnvironment reads the variable at each call, so one settings object can be taken through
// several values in turn.
TEST(AdSdkSettings, ShouldTakeTheKeyFromTheEnvironmentEvenWhenItIsEmpty)
{
    AdSdkSettings settings;
    settings.sdkKey = "from-file";
    ::setenv(AdSdkSettings::KEY_ENVIRONMENT_VARIABLE, "", 1);
    settings.ApplyEnvironment();
    EXPECT_EQ(settings.sdkKey, "");
    ::setenv(AdSdkSettings::KEY_ENVIRONMENT_VARIABLE, "from-env", 1);
    settings.ApplyEnvironment();
    EXPECT_EQ(settings.sdkKey, "from-env");
    ::unsetenv(AdSdkSettings::KEY_ENVIRONMENT_VARIABLE);
    // The key still holds "from-env" from the call above. Another value is put in, so the last
    // check can tell a key that was kept from one that was replaced.
    settings.sdkKey = "from-file";
    settings.ApplyEnvironment();
    EXPECT_EQ(settings.sdkKey, "from-file");
}

} // namespace
