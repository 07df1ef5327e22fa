/*
 * Holds a character's health, stats, buffs, health bar and farming state, and announces damage,
 * death and revival through signals. A player's stats are computed from save levels, the data
 * tables and pet bonuses, while other types use their own m_stats; buffs live in the save and are
 * shared by the types allowed to read them. TakeDamage is the way health goes down, gated by a
 * cooldown timer that Revive reuses for its grace period. Exactly zero health marks the dead
 * state. OnUpdate drives the timers, buff expiry, late health-bar creation and the farming swings.
 */
#include "game/characters/CharacterStatus.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "game/core/UnitRegistry.h"
#include "game/ui/GameUIManager.h"
#include "helpers/audio/BaseAudioManager2D.h"
#include "helpers/ui/UILayer.h"
#include "helpers/ui/UIManager.h"

#include <cmath>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterStatus, "CharacterStatus");

// Shared by all characters, so listeners get the character as an argument and must filter for
// themselves. The per-object signals are invoked just before these.
Engine::Signal<CharacterStatus*, int, bool> CharacterStatus::OnCharDamageTaken;
Engine::Signal<CharacterStatus*> CharacterStatus::OnCharDeath;
Engine::Signal<CharacterStatus*> CharacterStatus::OnCharRevived;

namespace
{
constexpr float KNOCKBACK_DIRECTION_MIN_LENGTH = 0.01f; // [m]

// m_buffs is indexed by the enum's number; a number outside the saved list, such as Count on a
// list of that size, is refused here.
bool HasSlot(const SaveData& data, BuffType type)
{
    return static_cast<std::size_t>(type) < data.m_buffs.size();
}
} // namespace

void CharacterStatus::Fields(Engine::FieldVisitor& f)
{
    f("m_type", m_type);
    f("m_showHealthbar", m_showHealthbar);
    f("m_healthBarOffsetWorldSpace", m_healthBarOffsetWorldSpace);
    f("m_healthBarScale", m_healthBarScale);
    f("m_healthBarColor", m_healthBarColor);
    f("m_damageAnimator", m_damageAnimator);
    f("m_deathParticle", m_deathParticle);
    f("m_stats", m_stats);
    f("m_takeDamageCooldown", m_takeDamageCooldown, Engine::FieldRanges::Seconds);
    f("m_takeDamageForceScale", m_takeDamageForceScale);
    f("m_takeDamageForceY", m_takeDamageForceY);
    f("m_takeDamageKnockbackDuration", m_takeDamageKnockbackDuration, Engine::FieldRanges::Seconds);
    f("m_takeDamageSoundId", m_takeDamageSoundId);
    f("m_centerPoint", m_centerPoint);
}

SaveDataManager* CharacterStatus::Save() const
{
    // An override set on this character takes precedence over the game-wide manager; Data() below
    // follows the same pattern.
    return m_saveDataOverride ? m_saveDataOverride : GameManager::GetSaveDataManager();
}

const GameManagerData& CharacterStatus::Data() const
{
    return m_dataOverride ? *m_dataOverride : GameManager::Data();
}

CharacterMovement* CharacterStatus::GetCharacterMovement() const
{
    return m_charMovement.Get();
}

CharacterTransform* CharacterStatus::GetCharacterTransform() const
{
    return m_charTransform.Get();
}

Helpers::UIElement* CharacterStatus::HealthBar() const
{
    return m_healthBar.Get();
}

// ---- creation ------------------------------------------------------------------------------

void CharacterStatus::FindParts()
{
    // Runs in both OnCreate and OnStart, so it only overwrites references and must stay
    // repeatable.
    Engine::GameObject* go = gameObject();
    m_charTransform = go->GetComponent<CharacterTransform>();
    m_rigidbody = go->GetComponent<Engine::Rigidbody>();
    m_charMovement = go->GetComponent<CharacterMovement>();
    m_input = go->GetComponent<ICharacterInput>();
    m_charAnimator = go->GetComponentInChildren<Engine::Animator>(true);
}

void CharacterStatus::OnCreate()
{
    FindParts();
    Engine::GameObject* go = gameObject();
    // A type set through the fields wins; the tag decides only when none was given.
    if (m_type == CharacterType::None)
    {
        m_type = Functions::GetCharacterTypeByTag(go->tag());
    }
    SetCharacterType(m_type);
}

void CharacterStatus::SetCharacterType(CharacterType type)
{
    // Type, tag and bar colour have to agree, since other code finds a character's type by its
    // tag. Only the two unit types also change the layer here.
    m_type = type;
    Engine::GameObject* go = gameObject();
    const GameManagerData& data = Data();
    switch (type)
    {
    case CharacterType::Player:
        go->SetTag(Functions::GetTagByCharacterType(type));
        m_healthBarColor = data.m_healthBarColorPlayer;
        return;
    case CharacterType::PlayerUnit:
        go->SetTag(Functions::GetTagByCharacterType(type));
        go->SetLayer(Engine::Layers::NameToLayer("Minion"));
        m_healthBarColor = data.m_healthBarColorPlayerUnit;
        return;
    case CharacterType::EnemyUnit:
        go->SetTag(Functions::GetTagByCharacterType(type));
        go->SetLayer(Engine::Layers::NameToLayer("Enemy"));
        m_healthBarColor = data.m_healthBarColorEnemyUnit;
        return;
    // These two get their tag but still reach the error below, unlike the cases that return.
    case CharacterType::Minion:
    case CharacterType::Pet:
        go->SetTag(Functions::GetTagByCharacterType(type));
        break;
    default:
        break;
    }
    const char* name = Engine::EnumName(type);
    Engine::Log::Error("character type not implemented: {0}", name ? name : "None");
}

void CharacterStatus::OnStart()
{
    FindParts(); // parts added after this one in code
    // Must come before the health is set: GetStats adds the pets' maxHealth bonus through
    // m_petSpawner.
    if (m_type == CharacterType::Player)
    {
        m_petSpawner = gameObject()->GetComponentInChildren<IPlayerPetStats>(true);
    }
    m_health = GetStats().maxHealth;
    // Without a UI yet, m_healthbarCreated stays false and OnUpdate creates the bar later.
    if (GameUIManager::Instance())
    {
        CreateHealthBar();
    }
}

void CharacterStatus::OnDestroy()
{
    RemoveHealthBar();
}

// ---- stats ---------------------------------------------------------------------------------

Stats CharacterStatus::GetStats() const
{
    if (m_type != CharacterType::Player)
    {
        // The minion's loot-value bonus of its loot miner comes with the loot miners.
        return m_stats;
    }
    const GameManagerData& data = Data();
    const SaveDataManager* save = Save();
    // Without a save every stat reads as level 0 of its table.
    auto level = [&](StatType type) { return save ? save->GetStatLevel(type) : 0; };
    // A level without a row (an empty table) reads as no value: zero.
    auto stat = [&](StatType type) { return data.GetStatValue(type, level(type)).value_or(0.0f); };
    Stats s;
    s.movementSpeed = stat(StatType::MovementSpeed);
    // The cast cuts the fraction off: a table value of 12.7 counts as 12.
    s.lootValue = static_cast<int>(stat(StatType::LootValue));
    s.maxHealth = static_cast<int>(stat(StatType::MaxHealth));
    s.strength = static_cast<int>(stat(StatType::Strength));
    s.lootCapacity = static_cast<int>(stat(StatType::LootCapacity));
    if (const IPlayerPetStats* pets = m_petSpawner.Get())
    {
        for (const PetStatBonus& pet : pets->ActivePetStatBonuses())
        {
            // Cut per pet, before summing: two pets with 1.5 strength each add 2, not 3. Movement
            // speed takes the full value instead.
            const int whole = static_cast<int>(std::trunc(pet.statValue));
            switch (pet.statType)
            {
            case StatType::MovementSpeed:
                s.movementSpeed += pet.statValue;
                break;
            case StatType::LootValue:
                s.lootValue += whole;
                break;
            case StatType::MaxHealth:
                s.maxHealth += whole;
                break;
            case StatType::Strength:
                s.strength += whole;
                break;
            case StatType::LootCapacity:
                s.lootCapacity += whole;
                break;
            default:
                break; // a pet of no stat adds nothing
            }
        }
    }
    return s;
}

void CharacterStatus::AddStats(const Stats& stats)
{
    // Changes the stats that GetStats returns for non-players; a player's are worked out
    // elsewhere. Current health stays as it is even if maxHealth grows.
    m_stats.lootValue += stats.lootValue;
    m_stats.maxHealth += stats.maxHealth;
    m_stats.movementSpeed += stats.movementSpeed;
    m_stats.strength += stats.strength;
}

// ---- buffs ---------------------------------------------------------------------------------

std::optional<BuffData> CharacterStatus::GetBuff(BuffType type) const
{
    // Enemies never see a buff. Other types read the very slots the player fills, so a player's
    // buff also reaches its units, apart from the two kinds withheld from minions below.
    if (m_type == CharacterType::EnemyUnit)
    {
        return std::nullopt;
    }
    if (m_type == CharacterType::Minion && (type == BuffType::LootValue || type == BuffType::InstantKill))
    {
        return std::nullopt;
    }
    const SaveDataManager* save = Save();
    if (!save || !HasSlot(save->Data(), type))
    {
        return std::nullopt;
    }
    return save->Data().m_buffs[static_cast<std::size_t>(type)];
}

void CharacterStatus::SetBuff(BuffType type, std::optional<BuffData> data)
{
    SaveDataManager* save = Save();
    if (m_type != CharacterType::Player || !save || !HasSlot(save->Data(), type))
    {
        return;
    }
    // Replaces the slot without adding times: a new 30 s buff over one with 10 s left runs for 30
    // s. An empty value clears the slot.
    save->Data().m_buffs[static_cast<std::size_t>(type)] = data;
}

void CharacterStatus::ClearBuff(BuffType type)
{
    SetBuff(type, std::nullopt);
}

bool CharacterStatus::HasAnyBuff() const
{
    for (int i = 0; i < static_cast<int>(BuffType::Count); ++i)
    {
        // Asking through GetBuff applies the same exclusions by type, so an enemy reports no buff
        // whatever the save holds.
        if (GetBuff(static_cast<BuffType>(i)))
        {
            return true;
        }
    }
    return false;
}

void CharacterStatus::UpdateBuffs()
{
    SaveDataManager* save = Save();
    // Only the player counts the shared slots down; if each unit did so too, a buff would run out
    // several times faster.
    if (m_type != CharacterType::Player || !save)
    {
        return;
    }
    // Real time, so slow motion or a paused time scale does not stretch a buff.
    const float dt = Engine::Time::UnscaledDeltaTime();
    // By reference, because the countdown and the reset must land in the save itself.
    for (std::optional<BuffData>& slot : save->Data().m_buffs)
    {
        if (slot)
        {
            slot->timeLeft -= dt;
            if (slot->timeLeft <= 0.0f)
            {
                slot.reset();
            }
        }
    }
}

// ---- damage, death, revive -------------------------------------------------------------------

Engine::Vec3 CharacterStatus::GetPosition() const
{
    return transform()->position();
}

Engine::Vec3 CharacterStatus::GetCenterPosition() const
{
    if (const Engine::Transform* centre = m_centerPoint.Get())
    {
        return centre->position();
    }
    // Without a centre point, one metre above the origin stands for the middle of the body.
    return GetPosition() + Engine::Vec3(0.0f, 1.0f, 0.0f);
}

bool CharacterStatus::TakeDamage(int damage, const Engine::Vec3& attackerPos, bool addKnockBack,
                                 int deathType)
{
    // Returns false for a hit that did not count. Refusing a dead character also keeps the death
    // signals to one round until it is revived.
    if (m_takeDamageCoolDownTimer.IsRunning() || m_health == 0)
    {
        return false;
    }
    m_health -= damage;
    // Started before the signals, so a listener that strikes the same character again meets the
    // running cooldown.
    m_takeDamageCoolDownTimer.Start(m_takeDamageCooldown);
    // Health can be below zero from here until the death branch sets it to 0, so listeners get the
    // outcome as a flag.
    const bool died = m_health <= 0;
    OnDamageTaken.Invoke(damage, died);
    OnCharDamageTaken.Invoke(this, damage, died);

    if (addKnockBack)
    {
        Engine::Vec3 direction = GetPosition() - attackerPos;
        // A near-zero vector is left as it is, because normalizing a zero length would divide by
        // zero. The push is then almost purely upward.
        if (glm::length(direction) > KNOCKBACK_DIRECTION_MIN_LENGTH)
        {
            direction = glm::normalize(direction);
        }
        if (CharacterMovement* movement = m_charMovement.Get())
        {
            // The vertical part is fixed, while the normalized direction scales the rest: an
            // offset of (3, 4, 0) with a scale of 5 pushes 0.6 * 5 = 3 along x.
            movement->AddKnockBackForce(Engine::Vec3(direction.x * m_takeDamageForceScale, m_takeDamageForceY,
                                                     direction.z * m_takeDamageForceScale),
                                        m_takeDamageKnockbackDuration);
        }
    }
    if (Helpers::BaseAudioManager2D* audio = Helpers::BaseAudioManager2D::InstanceBase())
    {
        audio->PlaySound(m_takeDamageSoundId);
    }

    if (m_health > 0)
    {
        if (Engine::Animator* animator = m_damageAnimator.Get())
        {
            animator->SetTrigger("takeDamage");
        }
        // The damage colour flash comes with the character's animation effects.
        return true;
    }

    if (Engine::Animator* animator = m_charAnimator.Get())
    {
        // Set ahead of the death signals, so the kind of death is already in the controller when
        // CharacterAnimator raises its "death" flag.
        animator->SetInteger("type_death", deathType);
    }
    // Brings an overshoot such as 5 - 8 = -3 to exactly 0, the value that TakeDamage and Revive
    // compare with.
    m_health = 0;
    OnDeath.Invoke(attackerPos);
    OnCharDeath.Invoke(this);
    RemoveHealthBar();
    if (const Engine::Template* particle = m_deathParticle.Get())
    {
        // Parented to the scene and not to the character, so the effect does not move with the
        // body.
        Engine::Transform* parent = GameManager::CurrentSceneTransform();
        if (Engine::GameObject* effect = Engine::Instantiate(*particle, parent))
        {
            effect->transform()->SetPosition(GetPosition());
        }
    }
    return true;
}

void CharacterStatus::Revive()
{
    // Does nothing for a living character, so it cannot be used as a heal.
    if (m_health != 0)
    {
        return;
    }
    // Restored before the signals, so listeners already see a living character with full health.
    m_health = GetStats().maxHealth;
    // The bar went with the death; a revived character gets a new one.
    m_healthbarCreated = false;
    OnRevived.Invoke();
    OnCharRevived.Invoke(this);
    // Clearing the surroundings and the grace period below are for the player alone.
    if (m_type != CharacterType::Player)
    {
        return;
    }
    const GameManagerData& data = Data();
    if (const IUnitRegistry* units = IUnitRegistry::Current())
    {
        const Engine::Vec3 position = GetPosition();
        // Collect first: a death may change the list.
        std::vector<Engine::Ref<CharacterStatus>> victims;
        for (std::size_t i = 0; i < units->UnitCount(); ++i)
        {
            CharacterStatus* unit = units->UnitAt(i);
            if (unit && unit != this &&
                Functions::IsTagHostile(CharacterType::Player, unit->gameObject()->tag()) &&
                glm::distance(unit->GetPosition(), position) <= data.m_reviveKillRadius)
            {
                victims.emplace_back(unit);
            }
        }
        for (const Engine::Ref<CharacterStatus>& victim : victims)
        {
            // An earlier victim's death may have removed this one, so each reference is checked
            // again.
            if (CharacterStatus* unit = victim.Get())
            {
                // Hits for all the health the unit has left, and passes the player's position so
                // that the knockback points away from it.
                unit->TakeDamage(unit->Health(), position, true, 0);
            }
        }
    }
    // Uses the damage cooldown timer as the grace period: TakeDamage refuses hits while it runs.
    m_takeDamageCoolDownTimer.Start(data.m_reviveInvulnerableDuration);
}

// ---- health bar ------------------------------------------------------------------------------

void CharacterStatus::CreateHealthBar()
{
    // Marks the attempt, not its success: the returns below leave it set, so OnUpdate does not try
    // again each frame. Revive clears it.
    m_healthbarCreated = true;
    if (m_type == CharacterType::Minion)
    {
        return;
    }
    GameUIManager* ui = GameUIManager::Instance();
    const Engine::Template* barTemplate = ui ? ui->m_healthBarTemplate.Get() : nullptr;
    if (!ui || !barTemplate)
    {
        return; // no bar until the game has a health-bar template
    }
    Helpers::UIElement* bar = ui->AddUIElement(*barTemplate, Helpers::UILifeTime::Permanent, false,
                                               static_cast<int>(Helpers::UILayer::HealthBar));
    m_healthBar = bar;
    // A template may hold an element without this interface; it is shown but not bound to the
    // character.
    if (auto* healthBar = bar ? dynamic_cast<ICharacterHealthBar*>(bar) : nullptr)
    {
        healthBar->Create(this);
    }
    if (!m_showHealthbar)
    {
        RemoveHealthBar();
    }
}

void CharacterStatus::RemoveHealthBar()
{
    Helpers::UIElement* bar = m_healthBar.Get();
    // The reference is dropped first, so a second call, such as OnDestroy after a death, finds no
    // bar and does nothing.
    m_healthBar.Reset();
    if (bar)
    {
        if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
        {
            ui->RemoveUIElement(bar);
        }
    }
}

// ---- per frame -------------------------------------------------------------------------------

void CharacterStatus::OnUpdate()
{
    // Covers a UI that appeared after OnStart as well as the new bar after a revival.
    if (!m_healthbarCreated && GameUIManager::Instance())
    {
        CreateHealthBar();
    }
    // The hit cooldown follows game time, unlike the buffs, which count real time.
    m_takeDamageCoolDownTimer.UpdateScaled();
    UpdateBuffs();
    // A minion's clearing of disabled resources next to it comes with the resources; its pacing
    // timer runs here already.
    m_destroyDisabledResourcesTimer.UpdateScaled();
    UpdateFarming();
}

// ---- grid slot and farming -------------------------------------------------------------------

void CharacterStatus::ClearUnitGridSlot()
{
    // The slot forgets the unit before the unit forgets the slot, as the reference is needed for
    // the call.
    if (IUnitGridSlot* slot = m_unitGridSlot.Get())
    {
        slot->ClearUnit();
    }
    m_unitGridSlot.Reset();
}

void CharacterStatus::SetFarmToolType(FarmToolType tool)
{
    m_farmToolType = tool;
    if (tool == FarmToolType::None)
    {
        // Parameters and timer go together with the tool, so no swing can fall due without one.
        m_farmParam.reset();
        m_farmTimer.Stop();
        return;
    }
    if (const FarmParam* param = Data().GetFarmParamByToolType(tool))
    {
        m_farmParam = *param;
        // Starting the timer here puts the first swing one full interval after the tool is taken
        // up.
        m_farmTimer.Start(param->timeInterval);
    }
    else
    {
        // A tool without parameters leaves this empty, which UpdateFarming treats as not farming.
        m_farmParam.reset();
    }
}

void CharacterStatus::StartFarming(IFarmField* trigger, std::vector<IFarmTile*> tiles)
{
    // Sets only the field and its tiles, replacing earlier ones; swings also need a tool from
    // SetFarmToolType.
    m_farmTrigger = trigger;
    m_farmTiles.clear();
    for (IFarmTile* tile : tiles)
    {
        m_farmTiles.emplace_back(tile);
    }
}

void CharacterStatus::EndFarming()
{
    SetFarmToolType(FarmToolType::None);
    m_farmTrigger.Reset();
    m_farmTiles.clear();
}

void CharacterStatus::StartFarmMinigame(Engine::Behaviour* trigger)
{
    m_farmMinigameTrigger = trigger;
    m_isInFarmMinigame = true;
}

void CharacterStatus::EndFarmMiniGame()
{
    m_farmMinigameTrigger.Reset();
    m_isInFarmMinigame = false;
}

void CharacterStatus::UpdateFarming()
{
    IFarmField* field = m_farmTrigger.Get();
    if (m_farmToolType == FarmToolType::None || !field || !m_farmParam)
    {
        return;
    }
    // Returning before the timer update freezes it, so a wrong tool or a field with no tiles left
    // to work uses up none of the interval.
    if (!field->IsCorrectTool(m_farmToolType) || field->CountTilesInStatePercentage() <= 0.0f)
    {
        return;
    }
    m_farmTimer.UpdateScaled();
    if (!m_farmTimer.Elapsed())
    {
        return;
    }
    // A copy, so the values hold through the loop even if a tile's reaction ends the farming and
    // resets m_farmParam.
    const FarmParam param = *m_farmParam;
    // Restarted before the tiles are tried, so a miss waits a full interval too.
    m_farmTimer.Start(param.timeInterval);
    const Engine::Vec3 position = GetPosition();
    Engine::Vec3 forward = transform()->forward();
    const Engine::Vec2 facing(forward.x, forward.z);
    bool anySuccess = false;
    for (const Engine::Ref<IFarmTile>& ref : m_farmTiles)
    {
        IFarmTile* tile = ref.Get();
        if (!tile)
        {
            continue;
        }
        const Engine::Vec3 delta = tile->TilePosition() - position;
        // Reach and angle are measured on the ground plane; a difference in height does not count.
        const Engine::Vec2 offset(delta.x, delta.z);
        const float d = glm::length(offset);
        float angle = 0.0f;
        // Directly on the tile, or facing straight up or down, there is no direction to compare
        // and the angle stays 0, as if the tile were dead ahead.
        if (d > Engine::Math::EPSILON && glm::length(facing) > Engine::Math::EPSILON)
        {
            const float c = glm::dot(offset / d, glm::normalize(facing));
            // Rounding can push the dot product slightly past 1, where acos would give NaN.
            angle = std::acos(std::clamp(c, -1.0f, 1.0f)) * Engine::Math::RAD2DEG;
        }
        // With an ignore distance of 1, a reach of 3 and a maximum angle of 60, a tile 0.8 away is
        // hit even from behind; one 2 away is hit at 45 degrees but not at 90.
        if (d < param.maxDistanceToIgnoreAngle || (d < param.maxDistance && angle < param.maxAngle))
        {
            // The call stands before the "or" on purpose: the other way round, the first success
            // would skip all the tiles after it.
            anySuccess = tile->AdvanceState(position, param) || anySuccess;
        }
    }
    // A swing that changed nothing is still announced unless the parameters ask for successful
    // hits only.
    if (anySuccess || !param.triggerAnimOnlyOnSuccessHit)
    {
        OnFarmSwing.Invoke();
    }
}

} // namespace Game
