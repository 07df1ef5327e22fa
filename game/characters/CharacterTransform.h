// Turns the character's visible body toward a target heading with a smooth, critically damped
// rotation each physics step; the heading freezes while the character is dead.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace Game
{
class CharacterStatus;

class CharacterTransform final : public Engine::Behaviour
{
public:
    void SetTargetRotation(const Engine::Quat& rotation) { m_targetRotation = rotation; }
    const Engine::Quat& TargetRotation() const { return m_targetRotation; }
    Engine::Vec3 GetPosition() const;
    Engine::Transform* GetTransform() const { return m_transform.Get(); }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_rotationSmoothTime", m_rotationSmoothTime);
        f("m_transform", m_transform);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnPhysicsStep() override;

    float m_rotationSmoothTime = 0.1f;          // [s]
    Engine::Ref<Engine::Transform> m_transform; // own transform unless set
    Engine::Quat m_targetRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Quat m_rotationDeriv{0.0f, 0.0f, 0.0f, 0.0f};

private:
    Engine::Ref<CharacterStatus> m_charStatus;
};

} // namespace Game
