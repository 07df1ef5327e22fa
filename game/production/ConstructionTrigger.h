// ConstructionTrigger: a place where the player pays carried loot to build something in stages.
// Child 0 is the empty site, children 1..N the stage objects. While the player stands in the
// trigger volume the site takes everything it still needs on every physics step; when the paid
// share reaches the next threshold it waits a short delay, points the camera at the next stage,
// swaps the stage object and, at the last one, shows the finished objects and reports it.
//
// Level mode (m_levels set, N + 1 entries): each level has its own requirements; a level is done
// when every requirement of it is fully paid. Proportional mode: one list, and the shown stage
// follows the paid share.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "game/save/SaveDataHost.h"
#include "helpers/core/Timer.h"

#include <string>
#include <vector>

namespace Engine
{
class Collider;
class GameObject;
class Transform;
} // namespace Engine

namespace Game
{

class GameManagerData;
class LootHolder;
class SaveDataManager;

struct LootRequirement
{
    LootType type = LootType::Wood;
    int count = 0;         // needed; above 0
    int progressCount = 0; // paid so far (run time)

    void Fields(Engine::FieldVisitor& f)
    {
        f("type", type);
        f("count", count, Engine::FieldRanges::Count);
    }
};

struct ConstructionLevel
{
    std::vector<LootRequirement> lootRequirements;
    std::vector<Engine::Ref<Engine::GameObject>> m_disableObjects; // hidden when the site enters this level
    std::vector<Engine::Ref<Engine::GameObject>> m_enableObjects;  // shown when the site enters this level
    Engine::Ref<Engine::Transform> m_cameraTargetPoint;            // where the camera looks meanwhile
    float m_cameraSmoothTime = 0.5f;                               // [s]

    void Fields(Engine::FieldVisitor& f)
    {
        f("lootRequirements", lootRequirements);
        f("m_disableObjects", m_disableObjects);
        f("m_enableObjects", m_enableObjects);
        f("m_cameraTargetPoint", m_cameraTargetPoint);
        f("m_cameraSmoothTime", m_cameraSmoothTime);
    }
};

class ConstructionTrigger final : public Engine::Behaviour, public ISavedConstruction
{
public:
    static constexpr const char* TAG = "Construction";

    // Mean over the current requirements of paid / needed; 0 for an empty list.
    float GetProgressPercenage() const;
    int GetCurrentCount(LootType lootType) const;
    int GetMaxCount(LootType lootType) const;
    int GetCountLeft(LootType lootType) const;
    const LootRequirement* FindLootRequirement(LootType lootType) const;

    bool IsLevelMode() const { return !m_levels.empty(); }
    int StageCount() const { return static_cast<int>(m_stateObjs.size()); }
    int UpgradeLevel() const { return m_upgradeLevel; }
    int CurrentStateIndex() const { return m_currentStateIndex; }
    bool IsFinished() const { return StageCount() > 0 && m_currentStateIndex + 1 == StageCount(); }
    // False when the configuration is broken: such a site takes nothing and never advances.
    bool IsUsable() const { return m_usable; }
    bool IsPaymentBlocked() const { return m_timerDelayLootPay.IsRunning(); }
    const std::vector<LootRequirement>& CurrentRequirements() const { return m_lootRequirements; }
    const std::string& ID() const;

    // Pays what `holder` carries into the current requirements (what a physics step in the
    // trigger does once the player is found). Returns the units taken.
    int TakeLootFrom(LootHolder& holder);

    // The configuration and save this site reads: the game manager's unless set (tests).
    void UseData(const GameManagerData* data) { m_dataOverride = data; }
    void UseSaveData(SaveDataManager* save) { m_saveOverride = save; }

    // ISavedConstruction
    bool ShouldSaveState() const override; // saved, usable and with an id
    void GetProgressCounts(std::vector<int32_t>& out) const override;
    int32_t GetSavedUpgradeLevel() const override { return m_upgradeLevel; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnTriggerStay(Engine::Collider* other) override;

    // ---- editor-set ----
    std::string m_nameForAnalytics;
    std::vector<ConstructionLevel> m_levels;
    std::vector<LootRequirement> m_lootRequirements;
    Engine::Vec3 m_lootTargetPointOffset{0.0f};
    float m_changeStateDelay = 0.5f;      // [s, unscaled]
    float m_changeFirstStateDelay = 0.5f; // [s, unscaled]
    bool m_saveState = true;
    std::vector<Engine::Ref<Engine::GameObject>> m_enableOnFinish;
    std::vector<Engine::Ref<Engine::GameObject>> m_disableOnFinish;
    Engine::Ref<Engine::GameObject> m_onlyBuildableIfObjectEnabled;
    std::string m_skinNameRVPopup;

private:
    const GameManagerData& Data() const;
    SaveDataManager* Save() const;
    bool Validate();
    void Restore();
    void SetStateActive(int idx, bool isRestoredSaveState);
    void SetLootRequirementsByUpgradeLevel();
    void StartCameraMove();
    void ResetCamera(float delay);
    bool CurrentLevelPaid() const;
    void ShowFinishObjects(bool finished);
    bool CanTakeLoot() const;

    int m_upgradeLevel = 0;
    Engine::Ref<Engine::GameObject> m_startObj;
    std::vector<Engine::Ref<Engine::GameObject>> m_stateObjs;
    int m_currentStateIndex = -1;
    Helpers::Timer m_timer;             // the stage-change delay
    Helpers::Timer m_timerDelayLootPay; // the payment block after an upgrade
    Helpers::Timer m_cameraResetTimer;  // game time until the camera returns to the player
    bool m_usable = false;
    // Restored to a stage while the level was being made, before its navigation mesh: the mesh is
    // marked for a rebuild on the first frame step. (A stage shown later marks it at once.)
    bool m_walkableChanged = false;
    const GameManagerData* m_dataOverride = nullptr;
    SaveDataManager* m_saveOverride = nullptr;
};

} // namespace Game
