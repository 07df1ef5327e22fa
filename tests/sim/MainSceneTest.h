// A world running the real main scene on a fresh data folder with the ad SDK starting at once:
// MainSceneLoadTest has just loaded it (nothing stepped yet); MainSceneTest steps it until the game
// is initialised and its level's components have started.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestSupport
{

class MainSceneLoadTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        if (!std::getenv("TOLLBROOK_ASSETS_DIR"))
        {
            Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
        }
        dataDir = std::filesystem::temp_directory_path() /
                  ("tollbrook-mainscene-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Engine::Application::SetDataDir(dataDir.string());
        Sdk::AdSdkSettings settings;
        settings.sdkKey = "main-scene-key";
        settings.initMode = Sdk::AdSdkInitMode::Instant;
        Sdk::AdMediationSdk::UseSettings(settings);
        ASSERT_TRUE(Engine::SceneManager::LoadSceneNow(1));
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        std::filesystem::remove_all(dataDir);
    }

    std::filesystem::path dataDir;
};

class MainSceneTest : public MainSceneLoadTest
{
protected:
    void SetUp() override
    {
        MainSceneLoadTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        ASSERT_TRUE(
            StepUntil([] { return Game::GameManager::IsInitialized() && Game::LevelManager::Instance(); }));
        Step(3); // the level's components start
    }

    static Game::LevelManager* Level() { return Game::LevelManager::Instance(); }
};

} // namespace TestSupport
