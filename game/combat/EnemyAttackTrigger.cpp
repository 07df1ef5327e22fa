/*
 * Deals an enemy's strength as contact damage to the player and switches the enemy's attack
 * animation. Enter and stay both go through ApplyDamage, which asks LivingOwner for an attacker
 * that is still alive. The animation flag is set on enter and cleared on exit.
 */
#include "game/combat/EnemyAttackTrigger.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"
#include "game/characters/CharacterStatus.h"
#include "game/level/LevelManager.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::EnemyAttackTrigger, "EnemyAttackTrigger");

void EnemyAttackTrigger::Fields(Engine::FieldVisitor& f)
{
    f("m_animator", m_animator);
}

void EnemyAttackTrigger::OnCreate()
{
    m_status = gameObject()->GetComponentInParent<CharacterStatus>(true);
}

CharacterStatus* EnemyAttackTrigger::LivingOwner()
{
    CharacterStatus* status = m_status.Get();
    if (!status)
    {
        // Stay contacts repeat this lookup on every physics step, so the flag keeps the log to one
        // message.
        if (!m_loggedNoStatus)
        {
            m_loggedNoStatus = true;
            Engine::Log::Error(
                "EnemyAttackTrigger '{0}': no CharacterStatus on it or its parents; it hurts no one", name());
        }
        return nullptr;
    }
    return status->IsDead() ? nullptr : status;
}

bool EnemyAttackTrigger::ApplyDamage(Engine::Collider* other)
{
    // The tag is tested before the owner is looked up, so contacts with other objects never cause
    // the missing-status error.
    if (!other || !other->CompareTag(LevelManager::PLAYER_TAG))
    {
        return false;
    }
    CharacterStatus* owner = LivingOwner();
    if (!owner)
    {
        return false;
    }
    CharacterStatus* victim = other->gameObject()->GetComponentInParent<CharacterStatus>(true);
    if (!victim)
    {
        return false;
    }
    // Strength is read at each hit, so a change to the owner's stats counts from the next contact
    // on.
    return victim->TakeDamage(owner->GetStats().strength, transform()->position(), true, 0);
}

void EnemyAttackTrigger::OnTriggerEnter(Engine::Collider* other)
{
    if (!other || !other->CompareTag(LevelManager::PLAYER_TAG))
    {
        return;
    }
    ApplyDamage(other);
    // The result of the hit is not consulted: the attack animation starts even if the player took
    // no damage, provided the owner lives.
    if (Engine::Animator* animator = m_animator.Get(); animator && LivingOwner())
    {
        animator->SetBool(ATTACKING_PARAM, true);
    }
}

void EnemyAttackTrigger::OnTriggerStay(Engine::Collider* other)
{
    ApplyDamage(other);
}

void EnemyAttackTrigger::OnTriggerExit(Engine::Collider* other)
{
    if (!other || !other->CompareTag(LevelManager::PLAYER_TAG))
    {
        return;
    }
    // The owner's life is not checked here, so the flag is also cleared when the enemy died during
    // the contact.
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetBool(ATTACKING_PARAM, false);
    }
}

} // namespace Game
