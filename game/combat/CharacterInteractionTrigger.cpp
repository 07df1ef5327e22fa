/*
 * Turns trigger contacts into attacks. OnContact filters a contact through the attack rules and
 * hands it to Attack, which swings at once for a melee trigger and otherwise adds the target to
 * m_enemiesInRange. When no shot is pending, OnUpdate picks one target from that list and starts
 * ShotRoutine, then empties the list, so a choice rests on the contacts since the last frame.
 * While a target is held the owner is turned toward it. The routine waits, fires if that is still
 * possible, and clears the target and the flag so that the next shot can begin.
 */
#include "game/combat/CharacterInteractionTrigger.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/combat/CombatLevel.h"
#include "game/combat/Projectile.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "game/core/UnitRegistry.h"
#include "game/loot/Resource.h"

#include <glm/geometric.hpp>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterInteractionTrigger, "CharacterInteractionTrigger");

namespace
{
// The status is searched for up the hierarchy, since the collider may sit on a child of the
// character.
CharacterStatus* StatusOf(const Engine::Collider* other)
{
    return other ? other->gameObject()->GetComponentInParent<CharacterStatus>() : nullptr;
}
} // namespace

// Without a unit registry the answer is false, which also keeps the player from attacking
// characters. Empty slots in the list are skipped.
bool CombatLevel::HasLivingPlayerUnit()
{
    const IUnitRegistry* units = IUnitRegistry::Current();
    if (!units)
    {
        return false;
    }
    for (std::size_t i = 0; i < units->UnitCount(); ++i)
    {
        const CharacterStatus* unit = units->UnitAt(i);
        if (unit && units->UnitTypeAt(i) == CharacterType::PlayerUnit && !unit->IsDead())
        {
            return true;
        }
    }
    return false;
}

void CharacterInteractionTrigger::Fields(Engine::FieldVisitor& f)
{
    f("m_type", m_type);
    f("m_rangeAttackDelay", m_rangeAttackDelay, Engine::FieldRanges::Seconds);
    f("m_setShootDirectionYZero", m_setShootDirectionYZero);
    f("m_shootParticle", m_shootParticle);
    f("m_charAnimator", m_charAnimator);
    f("m_charMovement", m_charMovement);
    f("m_charTransform", m_charTransform);
    f("m_projectileTemplate", m_projectileTemplate);
    f("m_projectileSpawnPoint", m_projectileSpawnPoint);
}

void CharacterInteractionTrigger::OnCreate()
{
    // Without a status m_charStatus stays empty and OnContact rejects every contact, so the other
    // references are not needed.
    CharacterStatus* status = gameObject()->GetComponentInParent<CharacterStatus>(true);
    m_charStatus = status;
    if (!status)
    {
        return;
    }
    Engine::GameObject* owner = status->gameObject();
    // References already set through the fields are kept; only empty ones are looked up on the
    // owner.
    if (!m_charAnimator)
    {
        m_charAnimator = owner->GetComponentInChildren<CharacterAnimator>(true);
    }
    if (!m_charMovement)
    {
        m_charMovement = owner->GetComponent<CharacterMovement>();
    }
    if (!m_charTransform)
    {
        m_charTransform = owner->GetComponent<CharacterTransform>();
    }
}

// Rules are tested from the cheapest refusal on: missing parts, a dead target, a player without
// living units, then the level state. A target without a status is not refused here; its tag
// decides.
bool CharacterInteractionTrigger::IsAllowedToAttack(Engine::Collider* other) const
{
    const CharacterStatus* self = m_charStatus.Get();
    if (!other || !self)
    {
        return false;
    }
    if (const CharacterStatus* target = StatusOf(other); target && target->IsDead())
    {
        return false;
    }
    const CharacterType attacker = self->Type();
    // The player only fights while one of its fighting units is on the field.
    if (attacker == CharacterType::Player && !CombatLevel::HasLivingPlayerUnit())
    {
        return false;
    }
    switch (CombatLevel::State())
    {
    case LevelState::Fighting:
        return Functions::IsTagHostile(attacker, other->gameObject()->tag());
    case LevelState::Preparing:
        // Enemies hurt a player who walks up to them before the fight; nothing else fights.
        return attacker == CharacterType::EnemyUnit &&
               other->gameObject()->CompareTag(LevelManager::PLAYER_TAG);
    default:
        return false;
    }
}

// Runs on enter and on stay, so a target that remains inside is offered again and again; this is
// what refills the target list after OnUpdate clears it.
void CharacterInteractionTrigger::OnContact(Engine::Collider* other)
{
    const CharacterStatus* self = m_charStatus.Get();
    if (!isActiveAndEnabled() || !other || !self || self->IsDead())
    {
        return;
    }
    // Resources skip IsAllowedToAttack, so a melee trigger can work on them in any level state,
    // also when no fight is on. Ranged triggers ignore them.
    if (other->gameObject()->CompareTag(Resource::TAG))
    {
        if (m_type == CharacterInteractionTriggerType::Range)
        {
            return;
        }
        // A minion would keep to its loot miner's loot type; there are no loot miners yet.
        Attack(other);
        return;
    }
    if (IsAllowedToAttack(other))
    {
        Attack(other);
    }
}

void CharacterInteractionTrigger::Attack(Engine::Collider* other)
{
    if (m_type == CharacterInteractionTriggerType::Melee)
    {
        if (CharacterAnimator* animator = m_charAnimator.Get())
        {
            animator->SwingAxe();
        }
        return;
    }
    // Only a character can be shot at: a tagged object without a status is skipped.
    if (CharacterStatus* target = StatusOf(other))
    {
        // Several physics steps within one frame can add the same character more than once.
        m_enemiesInRange.emplace_back(target);
    }
}

// Returns null when no listed character exists any more. The random choice drops dead references
// first so that it cannot land on one; the nearest choice skips them as it goes.
CharacterStatus* CharacterInteractionTrigger::ChooseTarget()
{
    const GameManagerData& data = m_dataOverride ? *m_dataOverride : GameManager::Data();
    if (data.m_unitSelectRandomTargetInRange)
    {
        std::erase_if(m_enemiesInRange, [](const Engine::Ref<CharacterStatus>& e) { return !e; });
        if (m_enemiesInRange.empty())
        {
            return nullptr;
        }
        const int i = Engine::Random::Range(0, static_cast<int>(m_enemiesInRange.size()));
        return m_enemiesInRange[static_cast<std::size_t>(i)].Get();
    }
    const Engine::Vec3 own = transform()->position();
    CharacterStatus* best = nullptr;
    float bestDistance = 0.0f;
    for (const Engine::Ref<CharacterStatus>& entry : m_enemiesInRange)
    {
        CharacterStatus* e = entry.Get();
        if (!e)
        {
            continue;
        }
        const Engine::Vec3 c = e->GetCenterPosition();
        // Squared distance in the ground plane, enough for comparing. Offsets of 3 and 4 give 25,
        // whatever the height difference.
        const float d = (c.x - own.x) * (c.x - own.x) + (c.z - own.z) * (c.z - own.z);
        // The strict comparison keeps the earlier entry on a tie, so duplicates do not change the
        // result.
        if (!best || d < bestDistance)
        {
            best = e;
            bestDistance = d;
        }
    }
    return best;
}

void CharacterInteractionTrigger::OnUpdate()
{
    if (m_type != CharacterInteractionTriggerType::Range)
    {
        return;
    }
    if (!m_enemiesInRange.empty() && !m_shotInProgress)
    {
        CharacterStatus* target = ChooseTarget();
        // Set before the routine starts, because the routine clears this flag and the target at
        // its end. The flag is what keeps a second shot from starting during the delay.
        m_shotInProgress = true;
        m_currentTargetEnemy = target;
        StartRoutine(ShotRoutine(Engine::Ref<CharacterStatus>(target)));
    }
    m_enemiesInRange.clear(); // the contacts refill it every physics step
    // Repeated each frame while the shot is being aimed, so the owner follows a moving target and
    // the short block on the movement's own turning is renewed.
    if (const CharacterStatus* target = m_currentTargetEnemy.Get())
    {
        if (CharacterTransform* heading = m_charTransform.Get())
        {
            heading->SetTargetRotation(GetRotationToCharacter(*target));
        }
        if (CharacterMovement* movement = m_charMovement.Get())
        {
            movement->DisableSetRotation(0.1f);
        }
    }
}

Engine::Quat CharacterInteractionTrigger::GetRotationToCharacter(const CharacterStatus& target) const
{
    const CharacterStatus* self = m_charStatus.Get();
    const Engine::Vec3 from = self ? self->transform()->position() : transform()->position();
    Engine::Vec3 d = target.GetCenterPosition() - from;
    d.y = 0.0f;
    // A target almost straight above or below has no usable planar direction, and normalizing a
    // zero vector would give invalid numbers, so the present rotation is kept.
    if (glm::length(d) <= 0.01f)
    {
        return self ? self->transform()->rotation() : transform()->rotation();
    }
    return Engine::Math::LookRotation(glm::normalize(d));
}

// The target is held as a reference rather than a pointer because it may be destroyed during the
// wait; it is resolved again only afterwards.
Engine::Routine CharacterInteractionTrigger::ShotRoutine(Engine::Ref<CharacterStatus> target)
{
    co_await Engine::WaitSeconds(m_rangeAttackDelay);
    // A shot aimed when its character died, or its trigger was switched off, is not fired.
    const CharacterStatus* self = m_charStatus.Get();
    if (CharacterStatus* t = target.Get(); t && enabled() && self && !self->IsDead())
    {
        Fire(*t);
    }
    // Reached whether or not the shot was fired. Leaving the flag set after a cancelled shot would
    // block every later one.
    m_currentTargetEnemy = {};
    m_shotInProgress = false;
}

// Expects the owner's status to exist, which ShotRoutine has just checked; it is used without a
// test when the projectile is created.
void CharacterInteractionTrigger::Fire(CharacterStatus& target)
{
    CharacterStatus* self = m_charStatus.Get();
    Engine::Transform* spawn = m_projectileSpawnPoint ? m_projectileSpawnPoint.Get() : transform();
    const Engine::Vec3 origin = spawn->position();
    Engine::Vec3 dir = target.GetCenterPosition() - origin;
    if (m_setShootDirectionYZero)
    {
        dir.y = 0.0f;
    }
    // A shorter vector is left as it is, since normalizing it could divide by zero.
    if (glm::length(dir) > 0.01f)
    {
        dir = glm::normalize(dir);
    }
    if (CharacterAnimator* animator = m_charAnimator.Get())
    {
        if (Engine::Animator* a = animator->GetAnimator())
        {
            a->SetTrigger(SHOOT_TRIGGER);
        }
    }
    if (Engine::ParticleSystem* particle = m_shootParticle.Get())
    {
        particle->Play();
    }
    // Counted before the template is looked at, so a trigger without a projectile still raises the
    // count, plays its effects and logs the warning.
    ++m_shotsFired;
    const Engine::Template* projectileTemplate = m_projectileTemplate.Get();
    if (!projectileTemplate)
    {
        Engine::Log::Warning("{0}: a ranged trigger without a projectile template", gameObject()->name());
        return;
    }
    // The projectile model is turned only around the vertical, while dir keeps its slope for the
    // flight. A dir of (0.6, 0.8, 0) gives a look of (0.6, 0, 0), normalized to (1, 0, 0). A
    // vertical shot has no planar part and takes the spawn point's rotation.
    const Engine::Vec3 look(dir.x, 0.0f, dir.z);
    const Engine::Quat rotation =
        glm::length(look) > 0.0001f ? Engine::Math::LookRotation(glm::normalize(look)) : spawn->rotation();
    Engine::GameObject* copy =
        Engine::Instantiate(*projectileTemplate, origin, rotation, GameManager::CurrentSceneTransform());
    if (Projectile* projectile = copy ? copy->GetComponent<Projectile>() : nullptr)
    {
        projectile->Create(dir, self->Type(), self->GetStats().strength);
    }
}

} // namespace Game
