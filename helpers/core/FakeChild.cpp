/*
 * Stores an object's pose relative to another transform and reapplies it, so the object moves and
 * turns with that transform. Both ways of binding end in the overload that takes offsets, which
 * stores them and calls Follow at once; after that each late update repeats Follow.
 */
#include "helpers/core/FakeChild.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::FakeChild, "FakeChild");

void FakeChild::OnCreate()
{
    if (Engine::Transform* parent = m_fakeParent.Get())
    {
        SetFakeParent(parent);
    }
}

void FakeChild::SetFakeParent(Engine::Transform* parent)
{
    if (!parent)
    {
        SetFakeParent(nullptr, Engine::Vec3(0.0f), Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    const Engine::Transform* own = transform();
    // Undoing the parent's rotation turns the world difference into parent space: with the parent
    // at x = 1 turned 180 degrees about y and this object at x = 3, the offset is x = -2.
    const Engine::Quat inverseParent = glm::inverse(parent->rotation());
    SetFakeParent(parent, inverseParent * (own->position() - parent->position()),
                  inverseParent * own->rotation());
}

void FakeChild::SetFakeParent(Engine::Transform* parent, const Engine::Vec3& localPosition,
                              const Engine::Quat& localRotation)
{
    if (!parent)
    {
        // Unbinding leaves the transform untouched, so the object stays where it last was.
        m_fakeParent = {};
        m_positionOffset = Engine::Vec3(0.0f);
        m_rotationOffset = Engine::Quat(1.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    m_fakeParent = parent;
    m_positionOffset = localPosition;
    m_rotationOffset = localRotation;
    Follow();
}

void FakeChild::Follow()
{
    const Engine::Transform* parent = m_fakeParent.Get();
    if (!parent)
    {
        return;
    }
    const Engine::Quat parentRotation = parent->rotation();
    transform()->SetPositionAndRotation(parent->position() + parentRotation * m_positionOffset,
                                        parentRotation * m_rotationOffset);
}

} // namespace Helpers
