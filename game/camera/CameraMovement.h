// The level camera: follows the player at the offset and rotation it had at set-up, can be
// pointed at another transform for a while and comes back, zooms by easing its orthographic
// size, and shakes when the player takes damage. It runs after every other frame step.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/core/Transform.h"

namespace Engine
{
class Camera;
}

namespace Helpers
{
class CameraScreenShake;
}

namespace Game
{

class CameraMovement final : public Engine::Behaviour
{
public:
    // Follows `target` with that smoothing time [s].
    void SetTarget(Engine::Transform* target, float smoothTime);
    // Follows the player again at the default zoom.
    void SetTargetToPlayer();
    Engine::Transform* GetTarget() const { return m_target.Get(); }
    bool TargetIsPlayer() const { return m_targetIsPlayer; }
    // (Re)binds to the level's player: the offset and rotation become what they are now.
    void Create();

    float SmoothTime() const { return m_smoothTime; }
    float DefaultSmoothTime() const { return m_defaultSmoothTime; }
    float DefaultOrthoSize() const { return m_defaultOrthoSize; }
    Engine::Vec3 Offset() const { return m_offset; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_smoothTime", m_smoothTime);
        f("m_resetSmoothTimeSpeed", m_resetSmoothTimeSpeed);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnLateUpdate() override;
    void OnDestroy() override;

    float m_smoothTime = 0.3f;           // [s]
    float m_resetSmoothTimeSpeed = 1.0f; // [1/s]
    float m_endOrthoSize = 5.0f;         // zoom target [m]

private:
    Engine::Transform* PlayerTransform();

    bool m_targetIsPlayer = false;
    float m_defaultOrthoSize = 5.0f;
    Engine::Ref<Engine::Camera> m_camera;
    Engine::Ref<Engine::Transform> m_target;
    Engine::Vec3 m_offset{0.0f};
    Engine::Quat m_rotationToPlayer{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Vec3 m_velocity{0.0f};
    Engine::Quat m_deriv{0.0f, 0.0f, 0.0f, 0.0f};
    float m_defaultSmoothTime = 0.3f;
    Engine::Ref<Helpers::CameraScreenShake> m_screenShake;
    float m_orthoSizeVel = 0.0f;
    bool m_loggedNoPlayer = false;
    Engine::Subscription m_damageSubscription; // gone with the camera at a level switch
};

} // namespace Game
