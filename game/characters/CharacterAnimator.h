// CharacterAnimator: drives a character's animation controller (walk speed, the swing request,
// death, the minion's rest), tells the weapon when the swing began, and switches the animation
// and the renderers of characters far from the player off.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Timer.h"

#include <vector>

namespace Engine
{
class Animator;
class Renderer;
} // namespace Engine

namespace Game
{
class CharacterStatus;
class CharacterTransform;
class ICharacterInput;

class CharacterAnimator final : public Engine::Behaviour
{
public:
    static constexpr const char* TORSO_LAYER = "Torso";
    static constexpr const char* SWING_STATE = "Swing Axe";
    static constexpr float ATTACK_DURATION = 0.1f; // [s] "isAttacking" stays set after a request

    void SetWalkSpeed(float speed);
    float WalkSpeed() const { return m_walkSpeed; }
    // Requests a swing; ignored while one runs or under the Spin buff.
    void SwingAxe();
    // The "Torso" layer is in "Swing Axe" (as the last animation phase left it).
    bool IsAttacking() const { return m_isAttacking; }
    bool IsInAttackState() const { return m_isAttacking; }
    // [s, game time] since the current swing state was first seen.
    float TimeSinceAttackStarted() const;
    // Out of the player's range: animation and (for non-players) renderers are off.
    bool IsCulled() const { return m_culled; }
    Engine::Animator* GetAnimator() const { return m_animator.Get(); }
    CharacterStatus* Status() const { return m_charStatus.Get(); }
    CharacterType Type() const { return m_charType; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_charStatus", m_charStatus);
        f("m_animator", m_animator);
    }
    void OnCreate() override;
    void OnUpdate() override;

    Engine::Ref<CharacterStatus> m_charStatus; // unset: the one on this object or above
    Engine::Ref<Engine::Animator> m_animator;  // unset: the one on this object

private:
    void Cull();

    float m_walkSpeed = 0.0f;
    bool m_isAttacking = false;
    bool m_culled = false;
    double m_timeAttackStarted = 0.0;
    Helpers::Timer m_timer;
    CharacterType m_charType = CharacterType::None;
    Engine::Ref<CharacterTransform> m_charTransform;
    std::vector<Engine::Ref<Engine::Renderer>> m_renderers;
};

} // namespace Game
