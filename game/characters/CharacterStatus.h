// CharacterStatus: what makes a scene object a character. It fixes the character's kind (tag,
// physics layer, health-bar colour), holds its health and computes its stats, reaches the
// player's timed buffs in the save, takes damage (a short invulnerability after each hit, an
// optional knockback), kills and revives, and announces all of it. It also carries three small
// jobs: a minion clears disabled resources next to it, a character works farm tiles with its
// tool, and a fighting unit remembers its formation slot.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/core/Template.h"
#include "game/core/GameManagerData.h"
#include "game/core/GameTypes.h"
#include "game/save/SaveData.h"
#include "helpers/core/Timer.h"

#include <optional>
#include <string>
#include <vector>

namespace Engine
{
class Animator;
class Rigidbody;
} // namespace Engine

namespace Helpers
{
class UIElement;
}

namespace Game
{
class CharacterMovement;
class CharacterTransform;
class ICharacterInput;
class SaveDataManager;

// A pet's bonus to its owner: the stat it raises and by how much.
struct PetStatBonus
{
    StatType statType = StatType::None;
    float statValue = 0.0f;
    void Fields(Engine::FieldVisitor& f)
    {
        f("statType", statType);
        f("statValue", statValue);
    }
};

// The player's pet spawner as the player's stats see it: the bonuses of the active pets.
class IPlayerPetStats
{
public:
    virtual ~IPlayerPetStats() = default;
    virtual std::vector<PetStatBonus> ActivePetStatBonuses() const = 0;
};

// A farm field and its tiles, as a character working them sees them.
class IFarmTile
{
public:
    virtual ~IFarmTile() = default;
    virtual Engine::Vec3 TilePosition() const = 0;
    // True when the work changed the tile.
    virtual bool AdvanceState(const Engine::Vec3& characterPosition, const FarmParam& param) = 0;
};
class IFarmField
{
public:
    virtual ~IFarmField() = default;
    virtual bool IsCorrectTool(FarmToolType tool) const = 0;
    // Share of the tiles in the field's current state (0: none).
    virtual float CountTilesInStatePercentage() const = 0;
};

// A fighting unit's place in the formation.
class IUnitGridSlot
{
public:
    virtual ~IUnitGridSlot() = default;
    virtual void ClearUnit() = 0;
};

// A health bar made from the game UI manager's template.
class ICharacterHealthBar
{
public:
    virtual ~ICharacterHealthBar() = default;
    virtual void Create(class CharacterStatus* character) = 0;
};

class CharacterStatus final : public Engine::Behaviour
{
public:
    // ---- events; subscribers in order of subscription ----
    Engine::Signal<int, bool> OnDamageTaken; // (damage, died)
    Engine::Signal<Engine::Vec3> OnDeath;    // (attacker position)
    Engine::Signal<> OnRevived;
    // One list for all characters, raised after the character's own.
    static Engine::Signal<CharacterStatus*, int, bool> OnCharDamageTaken;
    static Engine::Signal<CharacterStatus*> OnCharDeath;
    static Engine::Signal<CharacterStatus*> OnCharRevived;

    // Tag, layers and health-bar colour of that kind; Minion, Pet and None keep theirs (logged).
    void SetCharacterType(CharacterType type);
    CharacterType Type() const { return m_type; }

    Stats GetStats() const;
    void SetStats(const Stats& stats) { m_stats = stats; }
    // Adds everything but the loot capacity.
    void AddStats(const Stats& stats);

    // Friendly characters share the player's buffs; enemies never have one, minions no
    // LootValue or InstantKill.
    std::optional<BuffData> GetBuff(BuffType type) const;
    // Player only: stores a copy (or empties the slot).
    void SetBuff(BuffType type, std::optional<BuffData> data);
    void ClearBuff(BuffType type);
    bool HasAnyBuff() const;

    // False when refused (invulnerable or dead). deathType selects the death animation.
    bool TakeDamage(int damage, const Engine::Vec3& attackerPos, bool addKnockBack, int deathType);
    void Revive();

    int Health() const { return m_health; }
    void SetHealth(int health) { m_health = health; }
    bool IsDead() const { return m_health == 0; }
    bool IsInvulnerable() const { return m_takeDamageCoolDownTimer.IsRunning(); }
    Engine::Vec3 GetPosition() const;
    // The centre point if set, else 1 m above the character.
    Engine::Vec3 GetCenterPosition() const;

    void SetUnitGridSlot(IUnitGridSlot* slot) { m_unitGridSlot = slot; }
    void ClearUnitGridSlot();
    IUnitGridSlot* UnitGridSlot() const { return m_unitGridSlot.Get(); }

    // ---- farming ----
    void SetFarmToolType(FarmToolType tool);
    FarmToolType GetFarmToolType() const { return m_farmToolType; }
    const FarmParam* GetFarmParam() const { return m_farmParam ? &*m_farmParam : nullptr; }
    void StartFarming(IFarmField* trigger, std::vector<IFarmTile*> tiles);
    void EndFarming();
    void StartFarmMinigame(Engine::Behaviour* trigger);
    void EndFarmMiniGame();
    bool IsInFarmMinigame() const { return m_isInFarmMinigame; }
    Engine::Behaviour* FarmMinigameTrigger() const { return m_farmMinigameTrigger.Get(); }
    // Raised on every swing a farming step starts (the animator driver plays it).
    Engine::Signal<> OnFarmSwing;

    CharacterMovement* GetCharacterMovement() const;
    CharacterTransform* GetCharacterTransform() const;
    ICharacterInput* GetInput() const { return m_input; }
    Helpers::UIElement* HealthBar() const;
    bool HealthBarCreated() const { return m_healthbarCreated; }

    // The save and configuration this character reads: the game manager's unless set (tests).
    void UseSaveData(SaveDataManager* saveDataManager) { m_saveDataOverride = saveDataManager; }
    void UseData(const GameManagerData* data) { m_dataOverride = data; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // ---- editor-set ----
    CharacterType m_type = CharacterType::None; // None: from the tag
    bool m_showHealthbar = true;
    Engine::Vec3 m_healthBarOffsetWorldSpace{0.0f};
    float m_healthBarScale = 1.0f;
    Engine::Color m_healthBarColor{1.0f, 1.0f, 1.0f, 1.0f};
    Engine::Ref<Engine::Animator> m_damageAnimator;
    Engine::AssetRef<Engine::Template> m_deathParticle;
    Stats m_stats;
    float m_takeDamageCooldown = 0.3f;          // [s]
    float m_takeDamageForceScale = 50.0f;       // horizontal knockback impulse
    float m_takeDamageForceY = 1.0f;            // vertical knockback impulse
    float m_takeDamageKnockbackDuration = 0.5f; // [s]
    std::string m_takeDamageSoundId = "player_take_damage";
    Engine::Ref<Engine::Transform> m_centerPoint;

private:
    void FindParts();
    SaveDataManager* Save() const;
    const GameManagerData& Data() const;
    void CreateHealthBar();
    void RemoveHealthBar();
    void UpdateBuffs();
    void UpdateFarming();

    int m_health = 0;
    Engine::Ref<Engine::Animator> m_charAnimator;
    Engine::Ref<CharacterTransform> m_charTransform;
    Engine::Ref<CharacterMovement> m_charMovement;
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
    ICharacterInput* m_input = nullptr; // on this object
    FarmToolType m_farmToolType = FarmToolType::None;
    std::optional<FarmParam> m_farmParam;
    Engine::Ref<Engine::Behaviour> m_farmMinigameTrigger;
    bool m_isInFarmMinigame = false;
    Engine::Ref<IUnitGridSlot> m_unitGridSlot;
    Helpers::Timer m_takeDamageCoolDownTimer;
    Engine::Ref<Helpers::UIElement> m_healthBar;
    bool m_healthbarCreated = false;
    Helpers::Timer m_destroyDisabledResourcesTimer;
    Engine::Ref<IFarmField> m_farmTrigger;
    std::vector<Engine::Ref<IFarmTile>> m_farmTiles;
    Helpers::Timer m_farmTimer;
    Engine::Ref<IPlayerPetStats> m_petSpawner; // below the player
    SaveDataManager* m_saveDataOverride = nullptr;
    const GameManagerData* m_dataOverride = nullptr;
};

} // namespace Game
