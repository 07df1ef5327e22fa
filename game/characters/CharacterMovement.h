// Turns the character's input into forces on its physics body each physics step: drive, drag
// and extra gravity as accelerations, the speed cap, the heading, the walk speed for the
// animator, footsteps, and the rescue (or death) of a character that fell below the level.
// A knockback suspends the cap and the heading until its timer runs out.
#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Timer.h"

#include <string>

namespace Engine
{
class Rigidbody;
}

namespace Game
{
class CharacterStatus;
class CharacterTransform;
class ICharacterInput;

class CharacterMovement final : public Engine::Behaviour
{
public:
    void SetEnabled(bool on) { m_isEnabled = on; }
    bool IsEnabled() const { return m_isEnabled; }
    // An impulse now, and no cap or heading for `duration` [s].
    void AddKnockBackForce(const Engine::Vec3& force, float duration);
    // Keeps the movement off the heading for `duration` [s] (a later call replaces the rest).
    void DisableSetRotation(float duration);
    bool IsKnockedBack() const { return m_timerKnockback.IsRunning(); }

    CharacterType Type() const { return m_type; }
    ICharacterInput* Input() const { return m_input; }
    Engine::Rigidbody* Body() const;
    // The walk-speed value last given to the animator: (factor x s)^2 x |v|^2 / vmax^2.
    float WalkSpeedValue() const { return m_walkSpeedValue; }
    float DistanceSum() const { return m_distanceSum; }
    Engine::Vec3 StartPosition() const { return m_startPos; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_acceleration", m_acceleration);
        f("m_drag", m_drag);
        f("m_extraGravity", m_extraGravity);
        f("m_maxSpeed", m_maxSpeed);
        f("m_animationSpeedFactor", m_animationSpeedFactor);
        f("m_footstepSoundId", m_footstepSoundId);
        f("m_footstepDistance", m_footstepDistance);
        f("m_charAnimator", m_charAnimator);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    // ---- editor-set ----
    float m_acceleration = 50.0f; // [m/s^2] per unit of input, before the speed factor
    float m_drag = 5.0f;          // [1/s] horizontal damping
    float m_extraGravity = 0.0f;  // [m/s^2] downward
    float m_maxSpeed = 10.0f;     // [m/s] before the speed factor
    float m_animationSpeedFactor = 1.0f;
    std::string m_footstepSoundId = "player_footstep"; // empty: no footsteps
    float m_footstepDistance = 1.0f;                   // [m] of planar travel per footstep
    Engine::Ref<Engine::Animator> m_charAnimator;      // may be absent

private:
    void FindParts();
    float SpeedFactor() const;
    void Footsteps();
    void FallRescue();

    CharacterType m_type = CharacterType::None;
    bool m_isEnabled = true;
    ICharacterInput* m_input = nullptr; // on this object
    Engine::Ref<CharacterTransform> m_charTransform;
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
    Engine::Ref<CharacterStatus> m_charStatus;
    Helpers::Timer m_timerKnockback;
    float m_distanceSum = 0.0f;
    float m_walkSpeedValue = 0.0f;
    Engine::Vec2 m_lastPos2D{0.0f};
    Engine::Vec3 m_startPos{0.0f};
};

} // namespace Game
