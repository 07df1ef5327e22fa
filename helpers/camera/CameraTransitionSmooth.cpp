/*
 * Eases its own transform, and its camera's field of view if both sides have a camera, toward one
 * selected pose of a list. OnStart jumps straight to the initial pose; StartTransition later just
 * changes the index, and OnLateUpdate does the movement from wherever the rig is. The pose is read
 * afresh each frame, so a moving target is followed, also after it was reached.
 */
#include "helpers/camera/CameraTransitionSmooth.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "helpers/camera/QuaternionSmoothDamp.h"

#include <algorithm>
#include <cmath>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::CameraTransitionSmooth, "CameraTransitionSmooth");

void CameraTransitionSmooth::OnCreate()
{
    m_transform = transform();
    m_camera = gameObject()->GetComponent<Engine::Camera>();
}

void CameraTransitionSmooth::OnStart()
{
    if (!IsValidIndex(m_initialTargetIndex))
    {
        return;
    }
    m_targetIndex = m_initialTargetIndex;
    // Jumping here avoids an opening glide. The reached flag is left alone, so it stays false
    // until a late update has measured the distance.
    if (Engine::Transform* target = Target())
    {
        transform()->SetPositionAndRotation(target->position(), target->rotation());
        Engine::Camera* targetCamera = target->gameObject()->GetComponent<Engine::Camera>();
        if (Engine::Camera* cam = m_camera.Get(); cam && targetCamera)
        {
            cam->m_fieldOfView = targetCamera->m_fieldOfView;
        }
    }
}

void CameraTransitionSmooth::StartTransition(int targetIndex)
{
    if (!IsValidIndex(targetIndex))
    {
        return;
    }
    // The smoothing velocities are not reset, so a change of target in mid-move carries on from
    // the current motion instead of stopping first.
    m_targetIndex = targetIndex;
    m_hasReachedTarget = false;
}

bool CameraTransitionSmooth::IsValidIndex(int index)
{
    if (index >= 0 && index < static_cast<int>(m_targets.size()))
    {
        return true;
    }
    // OnStart and StartTransition share this flag: after a bad initial index, later bad ones are
    // refused without a message.
    if (!m_loggedBadIndex)
    {
        m_loggedBadIndex = true;
        Engine::Log::Error("CameraTransitionSmooth '{0}': no pose {1} (it has {2})", gameObject()->name(),
                           index, m_targets.size());
    }
    return false;
}

Engine::Transform* CameraTransitionSmooth::Target() const
{
    if (m_targetIndex < 0 || m_targetIndex >= static_cast<int>(m_targets.size()))
    {
        return nullptr;
    }
    return m_targets[static_cast<std::size_t>(m_targetIndex)].Get();
}

void CameraTransitionSmooth::OnLateUpdate()
{
    Engine::Transform* target = Target();
    Engine::Transform* t = m_transform.Get();
    if (!target || !t)
    {
        return;
    }
    const float dt = Engine::Time::DeltaTime();
    const Engine::Vec3 position =
        Engine::Math::SmoothDamp(t->position(), target->position(), m_velocity, m_smoothTime, dt);
    const Engine::Quat rotation =
        SmoothDampQuaternion(t->rotation(), target->rotation(), m_deriv, m_smoothTime, dt);
    t->SetPositionAndRotation(position, rotation);

    // Starts true so that a rig or pose without a camera can still count as reached by position
    // and rotation alone.
    bool fovReached = true;
    Engine::Camera* targetCamera = target->gameObject()->GetComponent<Engine::Camera>();
    if (Engine::Camera* cam = m_camera.Get(); cam && targetCamera)
    {
        cam->m_fieldOfView = Engine::Math::SmoothDamp(cam->m_fieldOfView, targetCamera->m_fieldOfView,
                                                      m_fovVelocity, m_smoothTime, dt);
        fovReached = std::fabs(cam->m_fieldOfView - targetCamera->m_fieldOfView) <= m_epsilonFov;
    }
    const Engine::Vec3 d = position - target->position();
    // |dot| can round to just above 1, whose acos is NaN: a camera at its pose would never say so.
    const float dot = std::min(1.0f, std::fabs(glm::dot(rotation, target->rotation())));
    // The dot product of two unit quaternions is the cosine of half the angle between them, hence
    // the doubling. Its absolute value is used because q and -q are the same rotation.
    const float angle = 2.0f * std::acos(dot) * Engine::Math::RAD2DEG;
    // The distance is compared squared: the default 0.001 means about 0.032 m. Once set, the flag
    // holds until the next StartTransition, even if the pose moves away.
    if (glm::dot(d, d) < m_epsilonPosition && angle < m_epsilonRotation && fovReached)
    {
        m_hasReachedTarget = true;
    }
}

} // namespace Helpers
