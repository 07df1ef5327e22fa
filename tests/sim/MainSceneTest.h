// A world running the real main scene on a fresh data folder with the ad SDK starting at once:
// MainSceneDataTest only makes the folder (the test launches the game with its own ad settings);
// MainSceneLoadTest has just loaded it (nothing stepped yet); MainSceneTest steps it until the game
// is initialised and its level's components have started.
#pragma once

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/SceneManager.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/production/ConstructionTrigger.h"
#include "sdk/ads/AdMediationSdk.h"

#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TestSupport
{

// The current level's construction site whose save id is `id`; nullptr when there is none.
inline Game::ConstructionTrigger* FindSite(const std::string& id)
{
    Game::ConstructionTrigger* found = nullptr;
    if (Game::LevelManager* level = Game::LevelManager::Instance())
    {
        level->gameObject()->ForEachInHierarchy(
            [&](Engine::GameObject* go)
            {
                auto* site = go->GetComponent<Game::ConstructionTrigger>();
                if (site && site->ID() == id) found = site;
            });
    }
    return found;
}

// A fresh data folder of the test's own; the main scene is loaded by Launch, with the ad SDK
// starting at once unless the test gives other settings.
class MainSceneDataTest : public WorldTest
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
    }
    static Sdk::AdSdkSettings InstantAds()
    {
        Sdk::AdSdkSettings settings;
        settings.sdkKey = "main-scene-key";
        settings.initMode = Sdk::AdSdkInitMode::Instant;
        return settings;
    }
    // Points the game at the data folder and loads the main scene, as a launch does.
    void Launch(const Sdk::AdSdkSettings& settings = InstantAds())
    {
        Engine::Application::SetDataDir(dataDir.string());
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

// The main scene just loaded (nothing stepped yet).
class MainSceneLoadTest : public MainSceneDataTest
{
protected:
    void SetUp() override
    {
        MainSceneDataTest::SetUp();
        Launch();
    }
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
        StepToLevel();
    }
    void StepToLevel()
    {
        ASSERT_TRUE(
            StepUntil([] { return Game::GameManager::IsInitialized() && Game::LevelManager::Instance(); }));
        Step(3); // the level's components start
    }
    // A new launch of the game on the same data folder, stepped until its level runs.
    void Relaunch()
    {
        Restart();
        Launch();
        if (!HasFatalFailure())
        {
            StepToLevel();
        }
    }

    static Game::LevelManager* Level() { return Game::LevelManager::Instance(); }
};

} // namespace TestSupport
