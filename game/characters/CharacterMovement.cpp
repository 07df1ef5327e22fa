/*
 * Runs one fixed sequence per physics step: tick the knockback timer, apply drive, drag and
 * gravity, cap the planar speed, set the heading, then report the walk speed and handle footsteps
 * and falls. The speed factor from stats and buffs scales acceleration, cap and animation alike.
 * Planar velocity is handled apart from the vertical part, so capping never touches a fall. The
 * helper methods called at the end rely on OnPhysicsStep having found a body.
 */
#include "game/characters/CharacterMovement.h"

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "helpers/audio/BaseAudioManager2D.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterMovement, "CharacterMovement");

namespace
{
// Drops the height, so the world's Z becomes the y of the 2D vector.
Engine::Vec2 Planar(const Engine::Vec3& v)
{
    return {v.x, v.z};
}
} // namespace

void CharacterMovement::FindParts()
{
    Engine::GameObject* go = gameObject();
    m_input = go->GetComponent<ICharacterInput>();
    m_charTransform = go->GetComponent<CharacterTransform>();
    m_rigidbody = go->GetComponent<Engine::Rigidbody>();
    m_charStatus = go->GetComponent<CharacterStatus>();
    const CharacterTransform* ct = m_charTransform.Get();
    // The type comes from the tag and later decides in FallRescue between death and a return to
    // the start.
    m_type = Functions::GetCharacterTypeByTag(ct ? ct->gameObject()->tag() : go->tag());
}

Engine::Rigidbody* CharacterMovement::Body() const
{
    return m_rigidbody.Get();
}

void CharacterMovement::OnCreate()
{
    FindParts();
}

void CharacterMovement::OnStart()
{
    FindParts(); // parts added after this one in code
    const Engine::Rigidbody* body = m_rigidbody.Get();
    m_startPos = body ? body->position() : transform()->position();
    m_lastPos2D = Planar(m_startPos);
}

void CharacterMovement::AddKnockBackForce(const Engine::Vec3& force, float duration)
{
    if (Engine::Rigidbody* body = m_rigidbody.Get())
    {
        body->AddForce(force, Engine::ForceMode::Impulse);
    }
    // The same timer serves DisableSetRotation, so that call also suspends the speed cap, not just
    // the heading.
    m_timerKnockback.Start(duration);
}

void CharacterMovement::DisableSetRotation(float duration)
{
    m_timerKnockback.Start(duration);
}

float CharacterMovement::SpeedFactor() const
{
    const CharacterStatus* status = m_charStatus.Get();
    if (!status)
    {
        return 1.0f;
    }
    float s = status->GetStats().movementSpeed;
    if (const std::optional<BuffData> buff = status->GetBuff(BuffType::MovementSpeed))
    {
        // The buff is added, not multiplied: a stat of 1.0 and a buff of 0.5 give 1.5.
        s += buff->value;
    }
    return s;
}

void CharacterMovement::OnPhysicsStep()
{
    Engine::Rigidbody* body = m_rigidbody.Get();
    if (!body)
    {
        return;
    }
    const CharacterStatus* status = m_charStatus.Get();
    // 1-2.
    const bool canMove = m_isEnabled && !(status && status->IsDead());
    // Ticked before IsRunning is read below, so cap and heading return in the very step in which
    // the time runs out.
    m_timerKnockback.UpdateFixed();
    // 3-4.
    const float s = SpeedFactor();
    Engine::Vec2 u = m_input ? m_input->GetInputVector() : Engine::Vec2(0.0f);
    if (!canMove)
    {
        u = Engine::Vec2(0.0f);
        // Clears the vertical speed too, on each step without movement, so a dead or disabled
        // character does not build up fall speed. The velocity read below already sees this zero.
        body->SetVelocity(Engine::Vec3(0.0f));
    }
    // 5-7.
    const Engine::Vec3 d(u.x, 0.0f, u.y);
    const Engine::Vec3 velocity = body->velocity();
    Engine::Vec3 v(velocity.x, 0.0f, velocity.z);
    // Drive and drag balance at m_acceleration * s / m_drag: with the defaults and s = 1 that is
    // 50 / 5 = 10 m/s, the same as the default cap.
    body->AddForce(d * (m_acceleration * s) - v * m_drag - Engine::Math::Up() * m_extraGravity,
                   Engine::ForceMode::Acceleration);
    // 8.
    const float vmax = m_maxSpeed * s;
    // q holds the squared speed before the cap, while v may be shortened below; the heading test
    // uses both.
    const float q = glm::dot(v, v);
    const bool knockedBack = m_timerKnockback.IsRunning();
    if (q > vmax * vmax && !knockedBack)
    {
        v = Engine::Math::ClampMagnitude(v, vmax);
        // The body's own vertical speed is put back, because v has a zero y.
        body->SetVelocity(Engine::Vec3(v.x, body->velocity().y, v.z));
    }
    // 9. A zero cap leaves a zero vector, whose look rotation would snap to +Z: keep the heading.
    if (!knockedBack && canMove)
    {
        if (CharacterTransform* ct = m_charTransform.Get())
        {
            const float epsilon = GameManager::Data().m_charMovementVelocityEpsilon;
            if (q > epsilon * epsilon && glm::dot(v, v) > 0.0f)
            {
                ct->SetTargetRotation(Engine::Math::LookRotation(v));
            }
            else
            {
                // Below the threshold the direction of v is mostly noise, so the target becomes
                // the rotation the body has now.
                ct->SetTargetRotation(body->rotation());
            }
        }
    }
    // 10. Zero for a cap of zero (a template whose stats are all zero), not NaN.
    const float vmax2 = vmax * vmax;
    const float factor = m_animationSpeedFactor * s;
    // With a factor of 1, s = 1.5 and a cap of 15, a speed of 7.5 gives 2.25 * 56.25 / 225 =
    // 0.5625.
    m_walkSpeedValue = vmax2 > 0.0f ? factor * factor * glm::dot(v, v) / vmax2 : 0.0f;
    if (Engine::Animator* animator = m_charAnimator.Get())
    {
        animator->SetFloat("speed", m_walkSpeedValue);
    }
    // 11-12.
    Footsteps();
    FallRescue();
}

void CharacterMovement::Footsteps()
{
    if (m_footstepSoundId.empty())
    {
        return;
    }
    const Engine::Vec2 p = Planar(m_rigidbody->position());
    m_distanceSum += glm::length(p - m_lastPos2D);
    m_lastPos2D = p;
    if (m_distanceSum > m_footstepDistance)
    {
        // Subtracting keeps the remainder: 1.05 m at a spacing of 1 m plays one sound and carries
        // 0.05 m over. At most one sound plays per step.
        m_distanceSum -= m_footstepDistance;
        if (Helpers::BaseAudioManager2D* audio = Helpers::BaseAudioManager2D::InstanceBase())
        {
            audio->PlaySound(m_footstepSoundId);
        }
    }
}

void CharacterMovement::FallRescue()
{
    Engine::Rigidbody* body = m_rigidbody.Get();
    const ICharacterContext* context = ICharacterContext::Current();
    const float killY = context ? context->KillY() : ICharacterContext::DEFAULT_KILL_Y;
    if (body->position().y >= killY)
    {
        return;
    }
    switch (m_type)
    {
    case CharacterType::EnemyUnit:
    case CharacterType::PlayerUnit:
    case CharacterType::None:
        if (CharacterStatus* status = m_charStatus.Get())
        {
            // Damage equal to the remaining health brings it to exactly zero. If the damage
            // cooldown rejects the hit, the next step below the kill height tries again.
            status->TakeDamage(status->Health(), status->GetPosition(), false, 0);
        }
        break;
    default:
        // Put back where it started, at rest: the body would keep its fall speed through the
        // teleport, and the jump would count as a walk of footsteps.
        body->SetPosition(m_startPos);
        body->SetVelocity(Engine::Vec3(0.0f));
        m_lastPos2D = Planar(m_startPos);
        break;
    }
}

} // namespace Game
