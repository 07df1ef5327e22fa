// FakeChild: follows a transform as if it were its child, without being re-parented, so a pooled
// object can ride on a character's stack while it stays in its pool's tree.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace Helpers
{

class FakeChild final : public Engine::Behaviour
{
public:
    // Binds keeping the current world pose; with no parent it unbinds.
    void SetFakeParent(Engine::Transform* parent);
    // Binds with these offsets (in the parent's space); with no parent it unbinds.
    void SetFakeParent(Engine::Transform* parent, const Engine::Vec3& localPosition,
                       const Engine::Quat& localRotation);
    Engine::Transform* FakeParent() const { return m_fakeParent.Get(); }
    bool IsBound() const { return static_cast<bool>(m_fakeParent); }

    const Engine::Vec3& LocalPosition() const { return m_positionOffset; }
    void SetLocalPosition(const Engine::Vec3& p) { m_positionOffset = p; }
    const Engine::Quat& LocalRotation() const { return m_rotationOffset; }
    void SetLocalRotation(const Engine::Quat& q) { m_rotationOffset = q; }

    // Puts the object on its parent's pose plus the offsets (each frame, and right after a bind).
    void Follow();

    void Fields(Engine::FieldVisitor& f) override { f("m_fakeParent", m_fakeParent); }
    void OnCreate() override;
    void OnLateUpdate() override { Follow(); }

    Engine::Ref<Engine::Transform> m_fakeParent;

private:
    // Offsets in the parent's space (rotation and position; the parent's scale is not followed,
    // so chains that carry fake children keep scale 1).
    Engine::Vec3 m_positionOffset{0.0f};
    Engine::Quat m_rotationOffset{1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace Helpers
