/*
 * Opens a weapon's hit box for part of each swing and deals out what it touches. OnCreate finds
 * the wielder's parts and starts with the window closed; OnUpdate then derives the window from the
 * animator's attack time and passes it to SetWindow, which switches colliders and trail together.
 * OnTriggerEnter relies on that window and on the wielder's status, sending resources to Resource
 * and hostile characters to TakeDamage.
 */
#include "game/combat/ResourceHitter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "game/loot/Resource.h"
#include "helpers/audio/BaseAudioManager2D.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::ResourceHitter, "ResourceHitter");

void ResourceHitter::OnCreate()
{
    if (!m_charStatus)
    {
        m_charStatus = gameObject()->GetComponentInParent<CharacterStatus>(true);
    }
    // The animator and transform are looked up from the wielder's object, so the status has to be
    // found first; without one, both stay as they were set.
    if (CharacterStatus* status = m_charStatus.Get())
    {
        if (!m_charAnimator)
        {
            m_charAnimator = status->gameObject()->GetComponentInChildren<CharacterAnimator>(true);
        }
        if (!m_charTransform)
        {
            m_charTransform = status->gameObject()->GetComponent<CharacterTransform>();
        }
    }
    if (!m_trail)
    {
        m_trail = gameObject()->GetComponent<Engine::TrailRenderer>();
    }
    // Only colliders on this very object are gathered; those on children are not switched by the
    // window.
    for (Engine::Collider* c : gameObject()->GetComponents<Engine::Collider>())
    {
        m_colliders.emplace_back(c);
    }
    SetWindow(false);
}

void ResourceHitter::SetWindow(bool open)
{
    m_windowOpen = open;
    // Skips the work when nothing changed. The m_windowApplied flag is needed for the first call:
    // m_lastApplied starts as false, so the closing call from OnCreate would otherwise be taken
    // for a repeat and the colliders would stay as the scene left them.
    if (m_windowApplied && open == m_lastApplied)
    {
        return;
    }
    m_windowApplied = true;
    m_lastApplied = open;
    for (const Engine::Ref<Engine::Collider>& c : m_colliders)
    {
        if (Engine::Collider* collider = c.Get())
        {
            collider->SetEnabled(open);
        }
    }
    if (Engine::TrailRenderer* trail = m_trail.Get())
    {
        trail->m_emitting = open;
    }
}

void ResourceHitter::OnUpdate()
{
    const CharacterAnimator* animator = m_charAnimator.Get();
    bool open = false;
    if (animator && animator->IsAttacking())
    {
        const float t = animator->TimeSinceAttackStarted();
        // Both bounds are exclusive: with 0.3 and 0.6 the window is closed at 0.3 s, open at 0.45
        // s and closed again at 0.6 s.
        open = t > m_minAttackTimeToHit && t < m_maxAttackTimeToHit;
    }
    SetWindow(open);
    const CharacterStatus* status = m_charStatus.Get();
    const auto show = [status](const Engine::Ref<Engine::GameObject>& effect, BuffType buff)
    {
        if (Engine::GameObject* go = effect.Get())
        {
            // Without a wielder status no buff can be read, so the effect is hidden.
            const bool on = status && status->GetBuff(buff).has_value();
            if (go->activeSelf() != on)
            {
                go->SetActive(on);
            }
        }
    };
    show(m_enableOnInstaKill, BuffType::InstantKill);
    show(m_enableOnSpeedBoost, BuffType::MovementSpeed);
    show(m_enableOnSpin, BuffType::Spin);
}

// Falls back from the character transform to the status object and last to the weapon itself, so a
// position is always available.
Engine::Vec3 ResourceHitter::AttackerPosition() const
{
    if (const CharacterTransform* t = m_charTransform.Get())
    {
        return t->transform()->position();
    }
    const CharacterStatus* status = m_charStatus.Get();
    return status ? status->transform()->position() : transform()->position();
}

void ResourceHitter::OnTriggerEnter(Engine::Collider* other)
{
    CharacterStatus* wielder = m_charStatus.Get();
    // The wielder is required because its type decides who is hostile and its stats give the
    // damage.
    if (!m_windowOpen || !other || !wielder)
    {
        return;
    }
    Engine::GameObject* go = other->gameObject();
    const Engine::Vec3 attackerPos = AttackerPosition();
    if (go->CompareTag(Resource::TAG))
    {
        Resource* piece = go->GetComponentInParent<Resource>();
        if (!piece)
        {
            if (!m_warnedNoResource)
            {
                m_warnedNoResource = true;
                Engine::Log::Warning("'{0}' is tagged Resource but has no Resource", go->name());
            }
            return;
        }
        // Resources are finished here, before the hostility test, so an object with the resource
        // tag never takes character damage from this weapon.
        Resource::HitByWeapon(piece, wielder, attackerPos);
        return;
    }
    // The blade hurts whoever is hostile to its wielder: the player's side cuts enemies, an
    // enemy's sword cuts the player and its units, and nobody cuts their own side.
    if (!Functions::IsTagHostile(wielder->Type(), go->tag()))
    {
        return;
    }
    CharacterStatus* target = go->GetComponentInParent<CharacterStatus>();
    if (!target)
    {
        return;
    }
    // Under InstantKill a target with 80 health is dealt 80; otherwise a wielder of strength 25
    // deals 25.
    const int damage =
        wielder->GetBuff(BuffType::InstantKill) ? target->Health() : wielder->GetStats().strength;
    // Only damage the target accepts adds to the hit count.
    if (target->TakeDamage(damage, attackerPos, true, 0))
    {
        ++m_enemyHits;
    }
    if (wielder->Type() == CharacterType::Player)
    {
        GameManager::Vibrate(GameManager::Data().m_vibrationHit);
        if (Helpers::BaseAudioManager2D* audio = Helpers::BaseAudioManager2D::InstanceBase())
        {
            audio->PlaySound(HIT_ENEMY_SOUND);
        }
    }
}

} // namespace Game
