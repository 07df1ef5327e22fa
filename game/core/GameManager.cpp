// GameManager: creation, start, the frame step, the init routine, damage numbers, level
// switches, and application pause and quit.
//
// Sections:
//   static accessors: state, data, the managers it holds, the current level, loot from the pools
//   editor fields
//   lifecycle: OnCreate, the configuration and graphics quality, OnStart, OnUpdate, the init routine,
//     OnDestroy, events
//   damage numbers: OnCharacterDamaged, UpdateDamageNumbers, SpawnDamageNumber
//   saving, pause and quit: Save, OnApplicationPause, OnApplicationQuit
//   level switch: SwitchLevel, RestartLevel, the switch routine, the player to a spawn point
//   save data host: the level object, stat table, player levels, skins
#include "game/core/GameManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/tween/Tween.h"
#include "game/combat/DamageText.h"
#include "game/core/Functions.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "helpers/ads/AdMediationManager.h"
#include "helpers/core/TimeScaleManager.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/ui/UILayer.h"
#include "sdk/ads/AdMediationSdk.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::GameManager, "GameManager");

Helpers::Multicast<int> GameManager::OnSwitchLevelStart;
Helpers::Multicast<int> GameManager::OnSwitchLevelEnd;
std::optional<int> GameManager::s_startLevelForRun;

namespace
{

const GameManagerData& DefaultData()
{
    static const GameManagerData defaults;
    return defaults;
}

} // namespace

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

// ---- static accessors -----------------------------------------------------------------------

GameManagerState GameManager::State()
{
    GameManager* gm = Instance();
    return gm ? gm->m_state : GameManagerState::NotInit;
}

const GameManagerData& GameManager::Data()
{
    GameManager* gm = Instance();
    return gm && gm->m_data ? *gm->m_data.Get() : DefaultData();
}

SaveDataManager* GameManager::GetSaveDataManager()
{
    return Engine::Services::Get<SaveDataManager>();
}

SceneTemplateManager* GameManager::GetSceneTemplateManager()
{
    return Engine::Services::Get<SceneTemplateManager>();
}

Helpers::AdMediationManager* GameManager::GetAdMediationManager()
{
    GameManager* gm = Instance();
    return gm ? gm->m_adMediationManager.Get() : nullptr;
}

GameAdTimeManager* GameManager::GetAdTimeManager()
{
    return Engine::Services::Get<GameAdTimeManager>();
}

LevelManager* GameManager::CurrentLevel()
{
    SceneTemplateManager* templates = GetSceneTemplateManager();
    Engine::GameObject* level = templates ? templates->CurrentScene() : nullptr;
    return level ? level->GetComponent<LevelManager>() : nullptr;
}

Engine::Transform* GameManager::CurrentSceneTransform()
{
    SceneTemplateManager* templates = GetSceneTemplateManager();
    Engine::GameObject* level = templates ? templates->CurrentScene() : nullptr;
    return level ? level->transform() : nullptr;
}

int GameManager::CurrentLevelIndex()
{
    SceneTemplateManager* templates = GetSceneTemplateManager();
    return templates ? templates->CurrentSceneIndex() : -1;
}

void GameManager::Vibrate(HapticType type)
{
    SaveDataManager* save = GetSaveDataManager();
    if (save && save->IsVibrationOn())
    {
        StandIns::Haptics::Play(type);
    }
}

ObjectHandle GameManager::AcquireNewLoot(LootType lootType, const Engine::Vec3& position)
{
    GameManager* gm = Instance();
    const int index = static_cast<int>(lootType);
    if (!gm || index < 0 || index >= static_cast<int>(LootType::Count))
    {
        Engine::Log::Error("GameManager.AcquireNewLoot: no pool for loot type {0}", index);
        return {};
    }
    ObjectPool* pool = gm->m_objPoolsLoot[static_cast<std::size_t>(index)].Get();
    if (!pool)
    {
        Engine::Log::Error("GameManager.AcquireNewLoot: the pool of loot type {0} is not set", index);
        return {};
    }
    return pool->AcquireObject(position);
}

ObjectPool* GameManager::LootCollectedTextPool()
{
    GameManager* gm = Instance();
    return gm ? gm->m_objPoolTextLootCollected.Get() : nullptr;
}

const char* GameManager::StateName()
{
    const char* name = Engine::EnumName(State());
    return name ? name : "NotInit";
}

bool GameManager::SetAdSdkInitModeForRun(std::string_view mode)
{
    std::optional<Sdk::AdSdkInitMode> parsed = Sdk::ParseAdSdkInitMode(mode);
    if (!parsed)
    {
        return false;
    }
    Sdk::AdMediationSdk::SetInitModeOverride(parsed);
    return true;
}

// ---- editor fields --------------------------------------------------------------------------

void GameManager::Fields(Engine::FieldVisitor& f)
{
    f("m_data", m_data, Engine::Required); // no game without its configuration
    f("m_loadingScreenFadeAnim", m_loadingScreenFadeAnim);
    f("m_saveDataManager", m_saveDataManagerSettings);
    f("m_cameraStartup", m_cameraStartup);
    f("m_adMediationManager", m_adMediationManager);
    f("m_objPoolsLoot", m_objPoolsLoot);
    f("m_objPoolTextLootCollected", m_objPoolTextLootCollected);
    f("m_objPoolTextDamage", m_objPoolTextDamage);
}

// ---- lifecycle ------------------------------------------------------------------------------

void GameManager::OnCreate()
{
    if (GameManager* existing = Instance(); existing && existing != this)
    {
        // The first one stays; this one never runs a step.
        m_isDuplicate = true;
        Engine::Object::Destroy(gameObject());
        return;
    }
    Engine::Services::Set(this);
    Engine::Services::Set(&m_saveDataManager, this);
    Engine::Services::Set(&m_adTimeManager, this);
    if (Engine::World* world = Engine::World::Current(); world && !gameObject()->transform()->parent())
    {
        world->DontDestroyOnLoad(gameObject());
    }
    Engine::Application::SetTargetFrameRate(60);
    Engine::Tweens::Init();
    Helpers::EventManager::AddListener(this, Helpers::AdInitEvent::ID);

    m_sceneTemplateManager = gameObject()->GetComponent<SceneTemplateManager>();
    m_uiManager = gameObject()->GetComponentInChildren<GameUIManager>(true);
    LoadConfiguration();

    m_saveDataManager.SetHost(this);
    m_saveDataManager.SetStartGoldCount(m_saveDataManagerSettings.m_startGoldCount);
    m_saveDataManager.Create(Engine::Application::DataDir());
    m_saveDataManager.Load(m_isNewInstall);
    m_totalPlayTime = m_saveDataManager.Data().m_totalPlayTime;

    ApplySavedGraphicsQuality();
    m_skinSystem.Create(&m_saveDataManager, &m_saveDataManager, m_adMediationManager.Get());
}

void GameManager::LoadConfiguration()
{
    if (m_data)
    {
        return;
    }
    std::string error;
    if (!m_data.Load(GameManagerData::DEFAULT_ASSET_PATH, error))
    {
        Engine::Log::Error("GameManager: cannot load the configuration: {0}; using the defaults", error);
        m_data = Engine::AssetRef<GameManagerData>(std::make_shared<GameManagerData>());
    }
}

int GameManager::SavedGraphicsQuality() const
{
    // A save may name a level this build does not have; the engine would clamp it, and
    // comparing against the unclamped value would re-apply it every frame.
    const int levels = Engine::QualitySettings::LevelCount();
    return levels > 0 ? std::clamp(m_saveDataManager.Data().m_settings.graphicsQuality, 0, levels - 1) : 0;
}

void GameManager::ApplySavedGraphicsQuality()
{
    Engine::QualitySettings::SetQualityLevel(SavedGraphicsQuality());
}

void GameManager::OnStart()
{
    if (m_isDuplicate)
    {
        return;
    }
    m_adTimeManager.Create(GameConstants::adIdRewarded);
    if (Helpers::AdMediationManager* ads = m_adMediationManager.Get())
    {
        // Parentheses, not braces: braces would pick the initializer-list constructor and
        // turn the two iterators into two `true`s.
        ads->CreateOnStart(
            std::vector<std::string>(GameConstants::adUnitIds.begin(), GameConstants::adUnitIds.end()),
            std::vector<bool>(GameConstants::adIsReward.begin(), GameConstants::adIsReward.end()));
    }
    else
    {
        // Without the manager no SDK would ever report in and the game would never start.
        Engine::Log::Error("GameManager: no ad mediation manager is set; starting without ads");
        Helpers::EventManager::ProcessEventNow(Helpers::AdInitEvent());
    }
}

void GameManager::OnUpdate()
{
    if (m_isDuplicate)
    {
        return;
    }
    // 1. Init gate: the frame after the ad SDK reported in.
    if (m_adMediationInitialized && m_state == GameManagerState::NotInit)
    {
        m_state = GameManagerState::InitInProgress;
        RunInitRoutine();
    }

    // 2. The start-up camera goes off on the 11th frame in Init (the init frame is the first).
    if (m_state == GameManagerState::Init)
    {
        ++m_frameCountAfterInit;
        if (m_frameCountAfterInit > 10)
        {
            if (Engine::GameObject* camera = m_cameraStartup.Get(); camera && camera->activeSelf())
            {
                camera->SetActive(false);
            }
        }
    }

    // 3. Events queued last frame.
    Helpers::EventManager::Process(Helpers::EventManager::PROCESS_MAX_TIME);

    // 4. Keep the saved graphics quality.
    if (Engine::QualitySettings::GetQualityLevel() != SavedGraphicsQuality())
    {
        ApplySavedGraphicsQuality();
    }

    // 5. Play time.
    m_totalPlayTime += Engine::Time::UnscaledDeltaTime();
    m_saveDataManager.Data().m_totalPlayTime = static_cast<float>(m_totalPlayTime);

    // 6. Ads may load once the privacy flow is done.
    if (GameUIManager* ui = m_uiManager.Get(); ui && ui->IsPrivacyPolicyDone())
    {
        if (Helpers::AdMediationManager* ads = m_adMediationManager.Get())
        {
            ads->AllowLoadingAds();
        }
    }

    // 7. Delayed damage numbers.
    UpdateDamageNumbers();

    // 8. Auto-save on unscaled time, so it goes on while game time is paused.
    m_autoSaveTimer.UpdateUnscaled();
    if (m_autoSaveTimer.Elapsed())
    {
        Save();
        m_autoSaveTimer.Start(Data().m_autoSaveTimeInterval, false);
    }
}

int GameManager::WrappedSavedLevelIndex(int levelCount)
{
    int& saved = m_saveDataManager.Data().m_levelIndex;
    if (levelCount <= 0 || (saved >= 0 && saved < levelCount))
    {
        return saved;
    }
    // A save from a build with more levels, or one edited by hand: wrap around, so -1 is the
    // last level, and play that one rather than nothing.
    const int wrapped = ((saved % levelCount) + levelCount) % levelCount;
    Engine::Log::Warning("GameManager: the saved level {0} is not one of the {1} levels; playing level {2}",
                         saved, levelCount, wrapped);
    saved = wrapped;
    return wrapped;
}

void GameManager::RunInitRoutine()
{
    for (Engine::Ref<ObjectPool>& pool : m_objPoolsLoot)
    {
        if (ObjectPool* p = pool.Get())
        {
            p->Init();
        }
    }
    if (ObjectPool* p = m_objPoolTextLootCollected.Get())
    {
        p->Init();
    }
    if (ObjectPool* p = m_objPoolTextDamage.Get())
    {
        p->Init();
    }

    if (GameUIManager* ui = m_uiManager.Get())
    {
        ui->Init(&m_saveDataManager, nullptr, Helpers::UILayer::MessageBox, Helpers::UILayer::PopupWindow,
                 Helpers::UILayer::BlackBackground, Helpers::UILayer::DebugUI,
                 Helpers::UILayer::PrivacyPolicy, m_isNewInstall);
    }
    else
    {
        Engine::Log::Error("GameManager: no game UI manager among the children");
    }

    if (SceneTemplateManager* templates = m_sceneTemplateManager.Get())
    {
        if (s_startLevelForRun)
        {
            m_saveDataManager.Data().m_levelIndex = *s_startLevelForRun;
            s_startLevelForRun.reset();
        }
        templates->Init(WrappedSavedLevelIndex(templates->SceneCount()), true);
    }
    else
    {
        Engine::Log::Error("GameManager: no level template manager on the game manager object");
    }

    m_idleGold.Create();

    m_damageSubscription = CharacterStatus::OnCharDamageTaken.Subscribe(
        [this](CharacterStatus* character, int damage, bool isDead)
        { OnCharacterDamaged(character, damage, isDead); });

    m_skinSystem.UnlockSkinByName(GameConstants::royalSkinName, UNLOCK_SOURCE_STARTUP_GRANT);
    m_skinSystem.UnlockSkinByName(GameConstants::royalWeaponSkinName, UNLOCK_SOURCE_STARTUP_GRANT);

    m_autoSaveTimer.Start(Data().m_autoSaveTimeInterval, false);
    m_state = GameManagerState::Init;
}

void GameManager::OnDestroy()
{
    if (m_isDuplicate || Instance() != this)
    {
        return;
    }
    Helpers::EventManager::RemoveListener(this, Helpers::AdInitEvent::ID);
    m_damageSubscription.Reset();
    if (m_pausedForBackground)
    {
        Helpers::TimeScaleManager::Unpause();
    }
    // The game manager lives for the whole run; this only matters for tests and tools that
    // build more than one main scene in a process.
    Engine::Services::Clear(&m_adTimeManager);
    Engine::Services::Clear(&m_saveDataManager);
    Engine::Services::Clear(this);
    m_state = GameManagerState::NotInit;
}

void GameManager::OnEvent(const Helpers::BaseEvent& baseEvent)
{
    if (baseEvent.id == Helpers::AdInitEvent::ID)
    {
        m_adMediationInitialized = true;
    }
}

// ---- damage numbers -------------------------------------------------------------------------

void GameManager::OnCharacterDamaged(CharacterStatus* character, int damage, bool isDead)
{
    if (!character)
    {
        return;
    }
    if (isDead)
    {
        SpawnDamageNumber(damage, character->transform()->position());
        return;
    }
    m_damageEvents.push_back(
        DamageEvent{Engine::Ref<CharacterStatus>(character), damage, Data().m_damageTextEventDelay});
}

void GameManager::UpdateDamageNumbers()
{
    const float delta = Engine::Time::DeltaTime();
    for (std::size_t i = m_damageEvents.size(); i-- > 0;)
    {
        DamageEvent& e = m_damageEvents[i];
        e.timeLeft -= delta;
        if (e.timeLeft <= 0.0f)
        {
            if (CharacterStatus* character = e.charStatus.Get())
            {
                SpawnDamageNumber(e.damage, character->transform()->position());
            }
            m_damageEvents.erase(m_damageEvents.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

void GameManager::SpawnDamageNumber(int damage, const Engine::Vec3& position)
{
    DamageText::Spawn(damage, position, Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

// ---- saving, pause and quit -----------------------------------------------------------------

void GameManager::Save()
{
    m_saveDataManager.Save();
}

void GameManager::OnApplicationPause(bool paused)
{
    if (m_isDuplicate)
    {
        return;
    }
    if (paused)
    {
        Save();
        if (!m_pausedForBackground)
        {
            Helpers::TimeScaleManager::Pause();
            m_pausedForBackground = true;
        }
    }
    else if (m_pausedForBackground)
    {
        // Only the pause taken above is released; a window's own pause stays.
        Helpers::TimeScaleManager::Unpause();
        m_pausedForBackground = false;
    }
}

void GameManager::OnApplicationQuit()
{
    if (!m_isDuplicate)
    {
        Save();
    }
}

// ---- level switch ---------------------------------------------------------------------------

void GameManager::SwitchLevel(int levelIndex, const std::string& spawnPointId, bool showReviewPrompt)
{
    SceneTemplateManager* templates = m_sceneTemplateManager.Get();
    if (m_switchingLevel || !templates || levelIndex < 0 || levelIndex >= templates->SceneCount())
    {
        return;
    }
    m_switchingLevel = true;
    Functions::CloseAllOtherWindows(nullptr);
    m_saveDataManager.Data().m_levelIndex = levelIndex;
    StartRoutine(SwitchLevelRoutine(levelIndex, spawnPointId, showReviewPrompt));
}

void GameManager::RestartLevel()
{
    SwitchLevel(CurrentLevelIndex(), "", false);
}

Engine::Routine GameManager::SwitchLevelRoutine(int levelIndex, std::string spawnPointId,
                                                bool showReviewPrompt)
{
    const double t0 = Engine::Time::UnscaledTime();
    OnSwitchLevelStart.Invoke(levelIndex);
    Save();
    // The loading screen fades in meanwhile (game time: the switch waits while paused).
    co_await Engine::WaitSeconds(m_loadingScreenFadeAnim.GetDuration(0));

    if (SceneTemplateManager* templates = m_sceneTemplateManager.Get())
    {
        templates->Load(levelIndex);
    }
    MovePlayerToSpawnPoint(spawnPointId);

    const double remaining = Data().m_minLoadingTime - (Engine::Time::UnscaledTime() - t0);
    if (remaining > 0.0)
    {
        co_await Engine::WaitSecondsRealtime(remaining);
    }

    m_switchingLevel = false;
    OnSwitchLevelEnd.Invoke(levelIndex);
    if (showReviewPrompt)
    {
        m_adTimeManager.TryShowReviewPrompt();
    }
}

void GameManager::MovePlayerToSpawnPoint(const std::string& spawnPointId)
{
    // Runs right after the load, before the new level's components start.
    LevelManager* level = CurrentLevel();
    Helpers::PlayerSpawnPoint* point = level ? level->GetPlayerSpawnPoint(spawnPointId) : nullptr;
    Engine::GameObject* player = level ? level->PlayerObject() : nullptr;
    if (!point || !player)
    {
        return; // the player stays where the template put it
    }
    const Engine::Vec3 offset = point->transform()->position() - player->transform()->position();
    player->transform()->SetPosition(point->transform()->position());
    player->transform()->SetRotation(point->transform()->rotation());
    // The level's camera keeps its place relative to the player.
    Engine::Transform* camera = nullptr;
    if (CameraMovement* rig = level->Camera())
    {
        camera = rig->transform();
    }
    else if (Engine::Camera* cam = level->gameObject()->GetComponentInChildren<Engine::Camera>())
    {
        camera = cam->transform();
    }
    if (camera)
    {
        camera->SetPosition(camera->position() + offset);
    }
    if (CameraMovement* rig = level->Camera())
    {
        rig->Create(); // bound again to the player where it now stands
    }
}

// ---- save data host -------------------------------------------------------------------------

Engine::GameObject* GameManager::CurrentLevelObject()
{
    SceneTemplateManager* templates = GetSceneTemplateManager();
    return templates ? templates->CurrentScene() : nullptr;
}

int GameManager::StatTableLength() const
{
    return static_cast<int>(Data().m_playerStatsByLevel.size());
}

int GameManager::PlayerLevelCount() const
{
    return Data().m_playerLevelCount;
}

int GameManager::NeededExpForLevel(int playerLevel) const
{
    const auto& table = Data().m_playerNeededExpPerLevel;
    return playerLevel >= 0 && playerLevel < static_cast<int>(table.size())
               ? table[static_cast<std::size_t>(playerLevel)]
               : 0;
}

const std::string& GameManager::RoyalSkinName() const
{
    static const std::string name = GameConstants::royalSkinName;
    return name;
}

void GameManager::UnlockAndEquipSkin(int skinIndex, const std::string& unlockSource)
{
    // TODO(skins): the skin system unlocks and equips by index once the skin table exists.
    Engine::Log::Warning("GameManager: skin {0} from '{1}' not granted: there is no skin table yet",
                         skinIndex, unlockSource);
}

} // namespace Game
