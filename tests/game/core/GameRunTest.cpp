// Whole headless runs of the real game (boot scene, main scene, ad SDK stand-in): the run
// summary's "state" and "level" under each `--ads` choice and without an SDK key.
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Runner.h"
#include "helpers/events/EventManager.h"
#include "sdk/ads/AdMediationSdk.h"
#include "tests/support/CleanProcess.h"

#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Runs the whole game headless once per case, captures what it prints and reads the last JSON line
// as the run's summary. The fixture first points the engine at the assets, an empty data directory
// and an unset key variable; the case then applies its own ads option and key before the run
// starts. Exit code, state and level are compared with the case, and the log is searched
// afterwards for the key error and for the configured key.
struct RunCase
{
    const char* label;
    const char* ads;                // --ads, or null
    // No value leaves the variable unset, while an empty string sets it to empty; only the latter
    // expects the key error below.
    std::optional<std::string> key; // TOLLBROOK_AD_SDK_KEY, when set
    const char* state;
    int level;
};
TOLLBROOK_PRINT_CASE_AS_LABEL(RunCase, label)

class GameRunTest : public ::testing::TestWithParam<RunCase>
{
protected:
    void SetUp() override
    {
        // An assets directory given by the environment wins; the source tree is only the fallback.
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
        // The process id keeps test processes running side by side apart. Cases in one process
        // share the path, so it is emptied before each.
        dataDir = std::filesystem::temp_directory_path() / ("tollbrook-run-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dataDir);
        Engine::Application::SetDataDir(dataDir.string());
        ::unsetenv(Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE);
    }
    void TearDown() override
    {
        ::unsetenv(Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE);
        std::filesystem::remove_all(dataDir);
    }
    TestSupport::CleanProcess clean; // the run makes its own world
    std::filesystem::path dataDir;
};

TEST_P(GameRunTest, ShouldReportTheGameManagerStateAndLevelInTheSummary)
{
    const RunCase& c = GetParam();
    // Null sets no option, so the run uses the delay from its settings.
    if (c.ads)
    {
        Engine::LaunchOptions::Set("ads", c.ads);
    }
    if (c.key)
    {
        ::setenv(Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE, c.key->c_str(), 1);
    }
    Engine::RunOptions options;
    options.frames = 600;
    ::testing::internal::CaptureStdout();
    const int code = Engine::Runner::RunHeadless(options);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0) << out;

    std::istringstream lines(out);
    std::string line, last;
    while (std::getline(lines, line))
    {
        // Log lines are skipped and a later JSON line replaces an earlier one. If none is found,
        // the parse without exceptions gives a non-object and the test stops with the full output.
        if (!line.empty() && line.front() == '{')
        {
            last = line;
        }
    }
    const nlohmann::json summary = nlohmann::json::parse(last, nullptr, false);
    ASSERT_TRUE(summary.is_object()) << out;
    EXPECT_EQ(summary.value("state", ""), c.state) << c.label;
    // The default -99 matches no expected level, so a summary without the field fails.
    EXPECT_EQ(summary.value("level", -99), c.level) << c.label;

    if (c.key && c.key->empty())
    {
        EXPECT_TRUE(Engine::Log::Contains("key is not set", Engine::LogLevel::Error));
        EXPECT_TRUE(Engine::Log::Contains(Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE));
    }
    // Whatever the run, the configured key never reaches the log.
    nlohmann::json sdk;
    std::string error;
    ASSERT_TRUE(Engine::Assets::ReadJson("config/sdk.json", sdk, error)) << error;
    const std::string shippedKey = sdk["adMediation"].value("sdkKey", "");
    ASSERT_FALSE(shippedKey.empty());
    EXPECT_FALSE(Engine::Log::Contains(shippedKey)) << c.label;
}

// Only "never" ends its 600 frames in NotInit with level -1; the other cases reach Init on level
// 0, even with an empty key.
INSTANTIATE_TEST_SUITE_P(Headless, GameRunTest,
                         ::testing::Values(RunCase{"instant", "instant", std::nullopt, "Init", 0},
                                           RunCase{"never", "never", std::nullopt, "NotInit", -1},
                                           RunCase{"fail", "fail", std::nullopt, "Init", 0},
                                           RunCase{"the settings' own delay", nullptr, std::nullopt, "Init",
                                                   0},
                                           RunCase{"no key", nullptr, std::string(), "Init", 0}),
                         TestSupport::LabelName());

} // namespace
