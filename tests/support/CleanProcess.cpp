// What a fresh start has: every reset of process-wide state, in one list.
#include "tests/support/CleanProcess.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/BudgetCuts.h"
#include "engine/core/Input.h"
#include "engine/core/JsonFields.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Prefs.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Canvas.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/core/StandIns.h"
#include "game/level/LevelManager.h"
#include "game/save/SaveDataManager.h"
#include "game/ui/GameUIManager.h"
#include "helpers/events/EventManager.h"
#include "sdk/ads/AdMediationSdk.h"

namespace TestSupport
{

// Runs both before and after a test's world, so a test neither inherits state from the last one
// nor passes its own on. Callers with a world destroy it first, since components going down with
// it can still raise the callbacks cleared here.
void ResetProcessState()
{
    Engine::Time::Reset();
    Engine::BudgetCuts::Reset();
    Engine::Application::Reset();
    Engine::Application::SetDataDir(""); // the platform's own folder, as at start
    Engine::Prefs::Unload();             // read again from that folder when next asked
    Engine::Input::Reset();
    Engine::Random::InitState(0); // the seed a run starts with
    Engine::Log::ClearCapture();
    Engine::Log::ResetCounters();
    Engine::JsonFieldReader::CollectRangeProblems(nullptr); // and which left-out assets were logged
    Engine::LaunchOptions::Clear();
    Engine::SceneManager::Reset();
    Engine::Screen::SetSizeOverride({0, 0});
    Engine::SafeArea::Clear();
    Engine::RenderSettings::Reset();
    Engine::Tweens::Init(); // the library's defaults
    // Levels count from zero, so the last index is one less than the count: with three levels this
    // picks 2.
    Engine::QualitySettings::SetQualityLevel(Engine::QualitySettings::LevelCount() - 1); // High
    Helpers::EventManager::Bus().Reset();
    Sdk::AdMediationSdk::Reset();
    Game::GameManager::OnSwitchLevelStart.Clear();
    Game::GameManager::OnSwitchLevelEnd.Clear();
    Game::GameManager::SetStartLevelForRun(std::nullopt);
    Game::GameUIManager::OnInit.Clear();
    Game::LevelManager::OnLevelStart.Clear();
    Game::LevelManager::OnLevelCompleted.Clear();
    Game::LevelManager::OnLevelFailed.Clear();
    Game::LevelManager::OnPlayerDeath.Clear();
    Game::LevelManager::OnPlayerRevived.Clear();
    Game::CharacterStatus::OnCharDamageTaken.Clear();
    Game::CharacterStatus::OnCharDeath.Clear();
    Game::CharacterStatus::OnCharRevived.Clear();
    Game::LevelManager::OnLevelStart.Clear();
    Game::LevelManager::OnLevelCompleted.Clear();
    Game::LevelManager::OnLevelFailed.Clear();
    Game::LevelManager::OnPlayerDeath.Clear();
    Game::LevelManager::OnPlayerRevived.Clear();
    Game::GameUIManager::OnInit.Clear();
    Game::GameManager::SetStartLevelForRun(std::nullopt);
    Game::StandIns::Haptics::s_played = 0;
    Game::SaveDataManager::ResetRoyalSkinIndex();
}

// The root is read before the body runs, ahead of anything the test does to it; the reset itself
// leaves it alone.
CleanProcess::CleanProcess() : m_assetRoot(Engine::Assets::Root())
{
    ResetProcessState();
}

CleanProcess::~CleanProcess()
{
    ResetProcessState();
    Engine::Assets::SetRoot(m_assetRoot);
}

void WorldTest::SetUp()
{
    // Saved before a derived fixture's SetUp goes on to set a root of its own, as
    // MainSceneDataTest does.
    m_assetRoot = Engine::Assets::Root();
    ResetProcessState();
    realtime = 0.0;
    world = std::make_unique<Engine::World>();
}

void WorldTest::TearDown()
{
    // The world goes before the reset: whatever its objects' OnDestroy changes in process-wide
    // state is then wiped too, instead of reaching the next test.
    world.reset();
    ResetProcessState();
    Engine::Assets::SetRoot(m_assetRoot);
}

// The asset root stays as the test set it, but the data folder setting is lost, so
// MainSceneDataTest::Launch sets it again. Files on disk are kept, which lets a relaunch find its
// save. Pointers into the old world dangle afterwards.
void WorldTest::Restart()
{
    // Emptied first because assigning the new world directly would construct it while the old one
    // still lives.
    world.reset();
    ResetProcessState();
    realtime = 0.0;
    world = std::make_unique<Engine::World>();
}

void WorldTest::Step(int frames)
{
    for (int i = 0; i < frames; ++i)
    {
        // The clock moves before the step, so a new world's first frame sees 1/60 s, not 0, and
        // Step(3) ends at 0.05 s.
        realtime += FRAME;
        world->Step(FRAME, realtime);
    }
}

} // namespace TestSupport
