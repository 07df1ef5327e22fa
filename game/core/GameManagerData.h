// GameManagerData: the configuration asset with the game's tuning values
// (assets/config/game_manager.json), and its readers.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Template.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameTypes.h"
#include "game/save/Reward.h"
#include "helpers/camera/CameraScreenShake.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Game
{

// A skin offer that pops up once after a total play time.
struct SkinPopupTimeData
{
    std::string skinName;
    float playTime = 0.0f; // [s, unscaled play time]
    void Fields(Engine::FieldVisitor& f)
    {
        f("skinName", skinName);
        f("playTime", playTime);
    }
};

// A chest room granted at a player level.
struct ChestRoomData
{
    int playerLevel = 0;
    std::vector<Reward> chestRewards;
    void Fields(Engine::FieldVisitor& f)
    {
        f("playerLevel", playerLevel);
        f("chestRewards", chestRewards);
    }
};

// Rewards in data: {"rewardType": "Loot", "lootType": "Gold", "lootCount": 50, "skinName": ""}.
void VisitValue(Engine::FieldVisitor& v, Reward& reward);

// The shake parameters live with the shake; the asset keeps their form.
using CameraScreenShakeParams = Helpers::CameraScreenShakeParams;

enum class FarmToolType : int
{
    None = -1,
    Seed = 0,
    SeedRV = 1,
    WaterCan = 2,
    WaterCanRV = 3,
    Sickle = 4,
    SickleRV = 5,
    ShakeTree = 6,
    ShakeTreeRV = 7,
};
TOLLBROOK_ENUM(FarmToolType, {"None", -1}, {"Seed", 0}, {"SeedRV", 1}, {"WaterCan", 2}, {"WaterCanRV", 3},
               {"Sickle", 4}, {"SickleRV", 5}, {"ShakeTree", 6}, {"ShakeTreeRV", 7})

struct FarmParam
{
    float maxDistance = 0.0f;              // [m] reach in front of the character
    float maxDistanceToIgnoreAngle = 0.0f; // [m] reach in any direction
    float maxAngle = 0.0f;                 // [degrees] either side of the facing
    float timeInterval = 0.0f;             // [s] between two work steps
    bool triggerAnimOnlyOnSuccessHit = false;
    int lootSpawnCount = 1;
    int lootValue = 1;
    void Fields(Engine::FieldVisitor& f)
    {
        f("maxDistance", maxDistance);
        f("maxDistanceToIgnoreAngle", maxDistanceToIgnoreAngle);
        f("maxAngle", maxAngle);
        f("timeInterval", timeInterval, Engine::FieldRanges::Seconds);
        f("triggerAnimOnlyOnSuccessHit", triggerAnimOnlyOnSuccessHit);
        f("lootSpawnCount", lootSpawnCount, Engine::FieldRanges::Count);
        f("lootValue", lootValue, Engine::FieldRanges::Amount);
    }
};

struct FarmToolParam
{
    std::string name;
    FarmToolType toolType = FarmToolType::None;
    Engine::AssetRef<Engine::Sprite> toolIcon;
    FarmParam param;
    void Fields(Engine::FieldVisitor& f)
    {
        f("name", name);
        f("toolType", toolType);
        f("toolIcon", toolIcon);
        f("param", param);
    }
};

// A pet template with the id its PetInput carries (m_id), so that lookups need not build it.
struct PetTemplateEntry
{
    std::string id;
    Engine::AssetRef<Engine::Template> petTemplate;
    void Fields(Engine::FieldVisitor& f)
    {
        f("id", id);
        f("template", petTemplate);
    }
};

class GameManagerData
{
public:
    // The asset the main scene's game manager uses.
    static constexpr const char* DEFAULT_ASSET_PATH = "config/game_manager.json";

    // Loader for AssetRef<GameManagerData> and for tools; the error names file and member.
    static std::shared_ptr<GameManagerData> LoadAsset(const std::string& path, std::string& error);

    void Fields(Engine::FieldVisitor& f);

    // ---- readers ----
    // The stat of that stat level; none for a level outside the table or a type that is no stat.
    std::optional<float> GetStatValue(StatType type, int level) const;
    bool IsLevelInRange(int level) const;
    bool IsLevelUpgradable(int level) const;
    // The first pet whose id matches; none otherwise.
    const PetTemplateEntry* GetPetTemplate(const std::string& id) const;
    const FarmToolParam* GetFarmToolByType(FarmToolType toolType) const;
    const FarmParam* GetFarmParamByToolType(FarmToolType toolType) const;

    // Fields, in the asset's order, with the constructor defaults. Those that no part of the
    // game reads are kept for the asset's schema.
    bool m_disablePrivacyPolicy = true;
    bool m_lootCapacityEnabled = false;
    bool m_playerExpEnabled = false;
    bool m_playerExpToUnlockNewWorldEnabled = false;
    bool m_unitSelectRandomTargetInRange = true;
    float m_charMovementVelocityEpsilon = 0.1f; // [m/s]
    float m_winScreenDelay = 0.0f;              // [s]
    float m_loseScreenDelay = 1.0f;             // [s]
    bool m_randomLevelOrderAfterCompletion = true;
    int m_randomLevelIndexMin = 0;
    Engine::AssetRef<Engine::Template> m_lootCollectedTextTemplate;
    Engine::AssetRef<Engine::Template> m_damageTextTemplate;
    float m_damageTextEventDelay = 0.5f;       // [s, game time] delay of a non-fatal damage number
    float m_reviveKillRadius = 5.0f;           // [m]
    float m_reviveInvulnerableDuration = 3.0f; // [s]
    int m_goldOnWinRVMultiplier = 2;
    float m_minLoadingTime = 1.0f;                      // [s, real time] a level switch takes at least this
    float m_rigidbodyDisableRange = 20.0f;              // [m]
    float m_minionDestroyDisabledResourcesRange = 2.0f; // [m]
    float m_minionDestroyDisabledResourcesDelay = 1.0f; // [s]
    float m_minionCollectDisabledLootRange = 3.0f;      // [m]
    Engine::Color m_lootCollectedTextColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_lootCollectedTextRandomOffset = 1.0f; // [m]
    Engine::Color m_expAddedTextColor{1.0f, 0.0f, 1.0f, 1.0f};
    Engine::Vec3 m_expAddedTextOffset{0.0f, 0.5f, 0.0f}; // [m]
    float m_expAddedTextRandomOffset = 0.0f;             // [m]
    float m_autoSaveTimeInterval = 60.0f;                // [s, unscaled]
    float m_constructionDelayPayAfterUpgrade = 1.0f;     // [s]
    float m_constructionDelayCameraReset = 3.0f;         // [s]
    Engine::Color m_healthBarColorPlayer{0.0f, 1.0f, 0.0f, 1.0f};
    Engine::Color m_healthBarColorPlayerUnit{0.0f, 1.0f, 0.0f, 1.0f};
    Engine::Color m_healthBarColorEnemyUnit{1.0f, 0.0f, 0.0f, 1.0f};
    std::vector<SkinPopupTimeData> m_skinPopupTimes;
    int m_royalLootMultiplier = 2;
    int m_playerLevelCount = 10;
    std::vector<int> m_playerNeededExpPerLevel;
    std::vector<ChestRoomData> m_chestRooms;
    CameraScreenShakeParams m_screenShakePlayerTakeDamage;
    std::vector<PetTemplateEntry> m_petTemplates;
    float m_petMinRangeToTeleport = 5.0f; // [m]
    HapticType m_vibrationLootConsumed = HapticType::Selection;
    HapticType m_vibrationHit = HapticType::Selection;
    std::vector<Engine::AssetRef<Engine::Template>> m_buffTriggerTemplates; // by BuffType
    std::vector<Engine::AssetRef<Engine::Sprite>> m_buffIcons;              // by BuffType
    std::vector<float> m_buffChances;                                       // by BuffType
    std::vector<std::string> m_buffNames;                                   // by BuffType
    float m_rvGetBuffTimeIntervalMin = 5.0f;                                // [s]
    float m_rvGetBuffTimeIntervalMax = 5.0f;                                // [s]
    float m_rvGetBuffWindowDuration = 10.0f;                                // [s]
    float m_rvGetBuffWindowOffsetWorldSpace = 0.0f;
    std::vector<Stats> m_playerStatsByLevel; // by stat level
    std::vector<int> m_playerUpgradeCostByLevel;
    std::vector<Engine::AssetRef<Engine::Template>> m_lootTemplatesByType; // by LootType
    std::vector<Engine::AssetRef<Engine::Sprite>> m_lootIconsByType;       // by LootType
    std::vector<FarmToolParam> m_farmToolParams;
};

} // namespace Game
