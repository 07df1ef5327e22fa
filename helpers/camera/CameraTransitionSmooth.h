// A small camera rig that eases between a list of fixed poses: position and rotation (and the
// field of view when the pose carries a camera), critically damped, after every frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

#include <vector>

namespace Engine
{
class Camera;
}

namespace Helpers
{

class CameraTransitionSmooth final : public Engine::Behaviour
{
public:
    // Eases toward pose `targetIndex`; an index outside the list is logged (once) and ignored.
    void StartTransition(int targetIndex);
    bool HasReachedTarget() const { return m_hasReachedTarget; }
    int TargetIndex() const { return m_targetIndex; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_targets", m_targets);
        f("m_smoothTime", m_smoothTime);
        f("m_initialTargetIndex", m_initialTargetIndex);
        f("m_epsilonPosition", m_epsilonPosition);
        f("m_epsilonRotation", m_epsilonRotation);
        f("m_epsilonFov", m_epsilonFov);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;

    std::vector<Engine::Ref<Engine::Transform>> m_targets; // the poses
    float m_smoothTime = 1.0f;                             // [s]
    int m_initialTargetIndex = 0;
    float m_epsilonPosition = 0.001f; // [m^2]
    float m_epsilonRotation = 0.001f; // [degrees]
    float m_epsilonFov = 0.01f;       // [degrees]

private:
    bool IsValidIndex(int index);
    Engine::Transform* Target() const;

    Engine::Ref<Engine::Transform> m_transform;
    Engine::Ref<Engine::Camera> m_camera;
    int m_targetIndex = 0;
    bool m_hasReachedTarget = false;
    bool m_loggedBadIndex = false;
    Engine::Vec3 m_velocity{0.0f};
    Engine::Quat m_deriv{0.0f, 0.0f, 0.0f, 0.0f};
    float m_fovVelocity = 0.0f;
};

} // namespace Helpers
