// GameManager: the one long-lived root of the main scene. Creates and wires the long-lived
// services in a fixed order, gates the start of play on the ad SDK's initialisation, drains
// the event bus every frame, auto-saves, switches levels and shows delayed damage numbers.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManagerData.h"
#include "game/core/GameServices.h"
#include "game/core/GameTypes.h"
#include "game/save/SaveDataHost.h"
#include "game/save/SaveDataManager.h"
#include "helpers/core/Multicast.h"
#include "helpers/core/ObjectPool.h"
#include "helpers/core/Timer.h"
#include "helpers/events/IEventListener.h"
#include "helpers/ui/UIWindowAnimationData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Helpers
{
class AdMediationManager;
}

namespace Game
{

class LevelManager;

enum class GameManagerState : int
{
    NotInit = 0,
    InitInProgress = 1,
    Init = 2
};
TOLLBROOK_ENUM(GameManagerState, {"NotInit", 0}, {"InitInProgress", 1}, {"Init", 2})

using ObjectPool = Helpers::ObjectPool;
using ObjectHandle = Helpers::ObjectHandle;

class GameManager final : public Engine::Behaviour, public Helpers::IEventListener, public ISaveDataHost
{
public:
    // A non-fatal hit's number, shown after a delay at wherever the character is then.
    struct DamageEvent
    {
        Engine::Ref<CharacterStatus> charStatus;
        int damage = 0;
        float timeLeft = 0.0f; // [s, game time]
    };

    // The unlock source of the royal skins granted at every start.
    static constexpr const char* UNLOCK_SOURCE_STARTUP_GRANT = "startup_grant";

    // Raised on the main thread with the level index, subscribers in order of subscription.
    static Helpers::Multicast<int> OnSwitchLevelStart;
    static Helpers::Multicast<int> OnSwitchLevelEnd;

    static GameManager* Instance() { return Engine::Services::Get<GameManager>(); }
    // NotInit without a game manager.
    static GameManagerState State();
    static bool IsInitialized() { return State() == GameManagerState::Init; }
    // The configuration of the instance (the defaults when there is none).
    static const GameManagerData& Data();
    static SaveDataManager* GetSaveDataManager();
    static SceneTemplateManager* GetSceneTemplateManager();
    static Helpers::AdMediationManager* GetAdMediationManager();
    static GameAdTimeManager* GetAdTimeManager();
    // The level manager of the current level object, and that object's transform, the parent of
    // everything spawned into the level.
    static LevelManager* CurrentLevel();
    static Engine::Transform* CurrentSceneTransform();
    // The level template manager's current index; -1 before the first load.
    static int CurrentLevelIndex();
    // One haptic of that preset when the vibration setting is on.
    static void Vibrate(HapticType type);
    // From the pool of that loot type, at the position with the template's rotation and scale.
    static ObjectHandle AcquireNewLoot(LootType lootType, const Engine::Vec3& position);
    // The pool of loot-collected texts; nullptr before the game manager exists.
    static ObjectPool* LootCollectedTextPool();

    // The State's name, for the run summary ("NotInit", "InitInProgress", "Init").
    static const char* StateName();
    // The `--ads` choice of a run: "instant", "never", "fail" or "delayed". False for any other.
    static bool SetAdSdkInitModeForRun(std::string_view mode);
    // The `--level` choice of a run: stored as the saved level before the first load, so it wraps
    // like any saved index and the next save keeps it. nullopt clears it.
    static void SetStartLevelForRun(std::optional<int> levelIndex) { s_startLevelForRun = levelIndex; }

    GameManager();
    ~GameManager() override;

    // Ignored while a switch runs or for an index outside the level range.
    void SwitchLevel(int levelIndex, const std::string& spawnPointId, bool showReviewPrompt);
    void RestartLevel();
    bool IsSwitchingLevel() const { return m_switchingLevel; }
    bool IsNewInstall() const { return m_isNewInstall; }
    const std::vector<DamageEvent>& PendingDamageNumbers() const { return m_damageEvents; }
    // The pool of floating damage numbers; nullptr before the pools exist.
    ObjectPool* DamageTextPool() const { return m_objPoolTextDamage.Get(); }
    int FrameCountAfterInit() const { return m_frameCountAfterInit; }
    // [s, unscaled] since the first install; the save keeps it as a float.
    double TotalPlayTime() const { return m_totalPlayTime; }
    const SkinSystem& Skins() const { return m_skinSystem; }
    const IdleGold& GetIdleGold() const { return m_idleGold; }

    // Replaces the configuration asset (tests and tools).
    void UseData(std::shared_ptr<GameManagerData> data)
    {
        m_data = Engine::AssetRef<GameManagerData>(std::move(data));
    }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnEvent(const Helpers::BaseEvent& baseEvent) override;

    // ISaveDataHost
    bool IsGameInitialized() const override { return IsInitialized(); }
    // The player's loot holder, once one serves that role.
    ISavePlayerLootHolder* PlayerLootHolder() override
    {
        return Engine::Services::Get<ISavePlayerLootHolder>();
    }
    Engine::GameObject* CurrentLevelObject() override;
    int StatTableLength() const override;
    int PlayerLevelCount() const override;
    int NeededExpForLevel(int playerLevel) const override;
    const std::string& RoyalSkinName() const override;
    void UnlockAndEquipSkin(int skinIndex, const std::string& unlockSource) override;

private:
    // Editor values of the embedded save data manager.
    struct SaveDataManagerSettings
    {
        int m_startGoldCount = 10;
        void Fields(Engine::FieldVisitor& f) { f("m_startGoldCount", m_startGoldCount); }
    };

    void LoadConfiguration();
    int SavedGraphicsQuality() const;
    void ApplySavedGraphicsQuality();
    // The saved level index, wrapped into [0, levelCount) with one warning when it is outside.
    int WrappedSavedLevelIndex(int levelCount);
    void RunInitRoutine();
    void OnCharacterDamaged(CharacterStatus* character, int damage, bool isDead);
    void SpawnDamageNumber(int damage, const Engine::Vec3& position);
    void UpdateDamageNumbers();
    void Save();
    void MovePlayerToSpawnPoint(const std::string& spawnPointId);
    Engine::Routine SwitchLevelRoutine(int levelIndex, std::string spawnPointId, bool showReviewPrompt);

    // ---- editor-set ----
    Engine::AssetRef<GameManagerData> m_data;
    // Animation 0 of the loading screen; its length is the wait before the level is swapped.
    Helpers::UIWindowAnimationData m_loadingScreenFadeAnim;
    SaveDataManagerSettings m_saveDataManagerSettings;
    Engine::Ref<Engine::GameObject> m_cameraStartup; // renders until the game is initialised
    Engine::Ref<Helpers::AdMediationManager> m_adMediationManager;
    std::array<Engine::Ref<ObjectPool>, static_cast<std::size_t>(LootType::Count)> m_objPoolsLoot;
    Engine::Ref<ObjectPool> m_objPoolTextLootCollected;
    Engine::Ref<ObjectPool> m_objPoolTextDamage;

    // ---- run state ----
    SaveDataManager m_saveDataManager; // the one save record of the run
    GameAdTimeManager m_adTimeManager;
    SkinSystem m_skinSystem;
    IdleGold m_idleGold;
    Engine::Ref<SceneTemplateManager> m_sceneTemplateManager; // on this object
    Engine::Ref<GameUIManager> m_uiManager;                   // among the children
    bool m_isNewInstall = false;
    bool m_switchingLevel = false;
    std::vector<DamageEvent> m_damageEvents;
    int m_frameCountAfterInit = 0;
    Helpers::Timer m_autoSaveTimer;
    bool m_adMediationInitialized = false;
    // Accumulated in double: a float gaining 1/60 s a frame drifts after about 36 hours of play
    // and stops growing at about 146. The save's float member gets a copy every frame.
    double m_totalPlayTime = 0.0; // [s, unscaled]
    Engine::Subscription m_damageSubscription;
    bool m_isDuplicate = false;         // a second instance that destroys itself
    bool m_pausedForBackground = false; // holds one TimeScaleManager pause while in the background
    GameManagerState m_state = GameManagerState::NotInit;

    static std::optional<int> s_startLevelForRun;
};

} // namespace Game
