// LevelManager: the controller at the root of every level template. While its level is loaded it
// is the one Instance and the current unit registry: it finds the player, keeps the level's
// resources, loose loot and units, runs the level's state (preparing, fighting, player dead, won),
// detects the win of a fight, pays pending gold and, on completion, chooses the next level.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "engine/core/Signal.h"
#include "engine/ui/Sprite.h"
#include "game/camera/CameraMovement.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterStatus.h"
#include "game/combat/EnemySpawner.h"
#include "game/core/GameTypes.h"
#include "game/core/StandIns.h"
#include "game/core/UnitRegistry.h"
#include "helpers/events/IEventListener.h"
#include "helpers/levels/SceneTemplateManager.h"

#include <string>
#include <vector>

namespace Game
{

enum class LevelState : int
{
    Preparing = 0,
    Fighting = 1,
    Dead = 2,
    Won = 3
};
TOLLBROOK_ENUM(LevelState, {"Preparing", 0}, {"Fighting", 1}, {"Dead", 2}, {"Won", 3})

class LootHolder;
class Loot;
class Resource;
using PlayerPetSpawner = StandIns::PlayerPetSpawner;

class LevelManager final : public Helpers::SceneTemplateBase,
                           public IUnitRegistry,
                           public ICharacterContext,
                           public Helpers::IEventListener
{
public:
    static constexpr const char* PLAYER_TAG = "Player";
    static constexpr const char* ENEMY_TAG = "Enemy";
    static constexpr const char* PLAYER_UNIT_TAG = "PlayerUnit";
    static constexpr const char* WIN_ANIM_PARAM = "win";

    // Each raised with the current level index.
    static Engine::Signal<int> OnLevelStart;
    static Engine::Signal<int> OnLevelCompleted;
    static Engine::Signal<int> OnLevelFailed;
    static Engine::Signal<int> OnPlayerDeath;
    static Engine::Signal<int> OnPlayerRevived;
    // A fight began (StartFighting), was won (the win test passed), or fell back to Preparing (no
    // unit of the player's left standing).
    static Engine::Signal<int> OnFightStarted;
    static Engine::Signal<int> OnFightWon;
    static Engine::Signal<int> OnFightFellBack;

    // The level manager of the loaded level; nullptr between levels.
    static LevelManager* Instance() { return Engine::Services::Get<LevelManager>(); }

    // The next level after completing level `current` (already wrapped) with `completions` done
    // so far out of `count` templates: in order for the first count - 1, then a random other one.
    static int ChooseNextLevel(int current, int completions, int count);

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnEvent(const Helpers::BaseEvent& baseEvent) override;

    LevelState State() const { return m_state; }
    bool IsPlaying() const { return m_state == LevelState::Preparing || m_state == LevelState::Fighting; }
    bool HasWon() const { return m_hasWon; }
    float Progress() const;

    void StartFighting();
    void CompleteLevel();
    void OnFirstInput();
    void OnPlayerDeniedRevive();

    Helpers::PlayerSpawnPoint* GetPlayerSpawnPoint(const std::string& id) const;
    int CountUnits(const std::string& tag) const;
    void AddResource(Resource* resource);
    void AddLoot(Loot* loot);
    void RemoveLoot(Loot* loot);
    void AddUnit(Engine::GameObject* unit);
    // Raised by the unit death handler.
    void AddEnemyKill() { ++m_enemyKillCount; }
    // The win screen's gold; the next frame step pays it.
    void AddPendingGold(int gold) { m_pendingGoldToAdd += gold; }

    Engine::GameObject* PlayerObject() const { return m_player.Get(); }
    LootHolder* PlayerLootHolder() const;
    CharacterStatus* PlayerStatus() const { return m_playerStatus.Get(); }
    CameraMovement* Camera() const { return m_cameraMovement.Get(); }

    // ICharacterContext: what the level's characters and camera read of it.
    bool IsLevelPlaying() const override { return IsPlaying(); }
    float KillY() const override { return m_killY; }
    CharacterStatus* Player() const override { return m_playerStatus.Get(); }
    CameraMovement* CameraRig() const override { return m_cameraMovement.Get(); }
    Helpers::UIJoystick* Joystick() const override;
    EnemySpawner* GetEnemySpawner() const { return m_enemySpawner.Get(); }
    int EnemyCountOnStart() const { return m_enemyCountOnStart; }
    int EnemyKillCount() const { return m_enemyKillCount; }
    int PendingGold() const { return m_pendingGoldToAdd; }
    std::size_t ResourceCount() const { return m_resources.size(); }
    std::size_t LootCount() const { return m_loots.size(); }
    const std::vector<Engine::Ref<Loot>>& Loots() const { return m_loots; }
    const std::vector<Engine::Ref<Resource>>& Resources() const { return m_resources; }

    // IUnitRegistry over m_units.
    std::size_t UnitCount() const override { return m_units.size(); }
    CharacterStatus* UnitAt(std::size_t index) const override;
    CharacterType UnitTypeAt(std::size_t index) const override;

    // ---- editor-set ----
    LootType m_lootTypeToDisplayInHUD = LootType::Wood;
    std::string m_nameInUI = "Unknown";
    Engine::AssetRef<Engine::Sprite> m_iconInUI;
    int m_goldOnWin = 50;
    float m_killY = -5.0f; // [m]

private:
    void FindLevelParts();
    void OnPlayerDied();
    void OnPlayerRevivedCallback();
    void PruneRegistries();
    void UpdateFight();

    LevelState m_state = LevelState::Preparing;
    Engine::Ref<Engine::GameObject> m_player;
    Engine::Ref<LootHolder> m_playerLootHolder;
    Engine::Ref<CharacterStatus> m_playerStatus;
    Engine::Ref<Engine::Transform> m_playerTransform;
    Engine::Ref<PlayerPetSpawner> m_playerPetSpawner;
    std::vector<Engine::Ref<Helpers::PlayerSpawnPoint>> m_spawnPoints;
    int m_pendingGoldToAdd = 0;
    int m_enemyKillCount = 0;
    Engine::Ref<EnemySpawner> m_enemySpawner;
    std::vector<Engine::Ref<Resource>> m_resources;
    std::vector<Engine::Ref<Loot>> m_loots;
    std::vector<Engine::Ref<Engine::GameObject>> m_units;
    Engine::Ref<CameraMovement> m_cameraMovement;
    int m_enemyCountOnStart = 0;
    bool m_hasWon = false;
    bool m_initialized = false;

    Engine::Subscription m_playerDeathSubscription;
    Engine::Subscription m_playerRevivedSubscription;
    bool m_listening = false;
};

} // namespace Game
