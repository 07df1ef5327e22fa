/*
 * Passes requests and states to the animation controller and reads back whether the swing is
 * really playing. SwingAxe only raises a flag and starts a short timer; OnUpdate lowers the flag
 * when the timer elapses and derives m_isAttacking from the controller's current state, not from
 * the request. OnUpdate also runs the distance culling, which compares the character with the
 * current context's player. The parts it works on are looked up once in OnCreate.
 */
#include "game/characters/CharacterAnimator.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterAnimator, "CharacterAnimator");

void CharacterAnimator::OnCreate()
{
    // A reference that is already set wins; the search only fills an empty one.
    if (!m_charStatus)
    {
        m_charStatus = gameObject()->GetComponentInParent<CharacterStatus>(true);
    }
    if (!m_animator)
    {
        m_animator = gameObject()->GetComponent<Engine::Animator>();
    }
    if (const ICharacterInput* input = gameObject()->GetComponentInParent<ICharacterInput>(true))
    {
        m_charType = Functions::GetCharacterTypeByTag(input->gameObject()->tag());
    }
    if (const CharacterStatus* status = m_charStatus.Get())
    {
        m_charTransform = status->gameObject()->GetComponent<CharacterTransform>();
    }
    // The player's renderers are not collected, as Cull returns before the renderer loop for the
    // player.
    if (m_charType != CharacterType::Player)
    {
        for (Engine::Renderer* r : gameObject()->GetComponentsInChildren<Engine::Renderer>(true))
        {
            m_renderers.emplace_back(r);
        }
    }
    m_walkSpeed = 0.0f;
    m_isAttacking = false;
}

float CharacterAnimator::TimeSinceAttackStarted() const
{
    return static_cast<float>(Engine::Time::GameTime() - m_timeAttackStarted);
}

void CharacterAnimator::Cull()
{
    // Without a player nothing is far from it.
    const ICharacterContext* context = ICharacterContext::Current();
    const CharacterStatus* player = context ? context->Player() : nullptr;
    bool inRange = true;
    if (player)
    {
        const Engine::Vec3 a = player->transform()->position();
        const Engine::Vec3 b = transform()->position();
        const float dx = a.x - b.x;
        const float dz = a.z - b.z;
        const float range = GameManager::Data().m_rigidbodyDisableRange;
        // Squared planar distance avoids a root and ignores height: with a range of 10, dx 6 and
        // dz 7 give 85 < 100, which is in range.
        inRange = dx * dx + dz * dz < range * range;
    }
    m_culled = !inRange;
    if (Engine::Animator* animator = m_animator.Get(); animator && animator->enabled() != inRange)
    {
        animator->SetEnabled(inRange);
    }
    if (m_charType == CharacterType::Player)
    {
        return;
    }
    // Walks backwards so that erasing a vanished renderer does not shift the entries still to be
    // visited.
    for (std::size_t i = m_renderers.size(); i-- > 0;)
    {
        Engine::Renderer* r = m_renderers[i].Get();
        if (!r)
        {
            m_renderers.erase(m_renderers.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (r->enabled() != inRange)
        {
            r->SetEnabled(inRange);
        }
    }
}

void CharacterAnimator::OnUpdate()
{
    m_timer.UpdateScaled();
    Cull();
    Engine::Animator* animator = m_animator.Get();
    // Stopping the timer makes this a single reset per request, not one in every later frame.
    if (m_timer.Elapsed())
    {
        m_timer.Stop();
        if (animator)
        {
            animator->SetBool("isAttacking", false);
        }
    }
    bool attacking = false;
    if (animator)
    {
        const int layer = animator->GetLayerIndex(TORSO_LAYER);
        // A negative index means the controller has no such layer, which counts as not attacking.
        attacking = layer >= 0 && animator->GetCurrentStateInfo(layer).IsName(SWING_STATE);
    }
    // Only the change from not attacking to attacking stamps the time, so TimeSinceAttackStarted
    // measures from the first frame that saw the swing.
    if (attacking && !m_isAttacking)
    {
        m_timeAttackStarted = Engine::Time::GameTime();
    }
    m_isAttacking = attacking;
    // Minions rest while their loot miner is full; there are no loot miners yet.
    if (animator)
    {
        const CharacterStatus* status = m_charStatus.Get();
        animator->SetBool("death", status && status->IsDead());
    }
}

void CharacterAnimator::SwingAxe()
{
    // m_isAttacking comes from the last OnUpdate, so a second request before the controller enters
    // the swing still passes and restarts the timer.
    if (m_isAttacking)
    {
        return;
    }
    if (const CharacterStatus* status = m_charStatus.Get(); status && status->GetBuff(BuffType::Spin))
    {
        return;
    }
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetBool("isAttacking", true);
    }
    m_timer.Start(ATTACK_DURATION);
}

void CharacterAnimator::SetWalkSpeed(float speed)
{
    m_walkSpeed = speed;
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetFloat("speed", speed);
    }
}

} // namespace Game
