/*
 * Eases the body toward the heading in m_targetRotation on each physics step, and looks up the
 * CharacterStatus on the same object to know when to hold still.
 */
#include "game/characters/CharacterTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "game/characters/CharacterStatus.h"
#include "helpers/camera/QuaternionSmoothDamp.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterTransform, "CharacterTransform");

void CharacterTransform::OnCreate()
{
    if (!m_transform)
    {
        m_transform = transform();
    }
    // Starting from the current rotation keeps the body still until SetTargetRotation gives a
    // heading; the field's default is the identity rotation.
    m_targetRotation = m_transform->rotation();
    m_charStatus = gameObject()->GetComponent<CharacterStatus>();
}

void CharacterTransform::OnStart()
{
    m_charStatus = gameObject()->GetComponent<CharacterStatus>(); // also one added after this
}

Engine::Vec3 CharacterTransform::GetPosition() const
{
    const Engine::Transform* t = m_transform.Get();
    return t ? t->position() : transform()->position();
}

void CharacterTransform::OnPhysicsStep()
{
    Engine::Transform* t = m_transform.Get();
    const CharacterStatus* status = m_charStatus.Get();
    if (!t || (status && status->IsDead()))
    {
        return;
    }
    // m_rotationDeriv carries the turning speed from one step to the next, so it must persist
    // between calls.
    t->SetRotation(Helpers::SmoothDampQuaternion(t->rotation(), m_targetRotation, m_rotationDeriv,
                                                 m_rotationSmoothTime, Engine::Time::FixedDeltaTime()));
}

} // namespace Game
