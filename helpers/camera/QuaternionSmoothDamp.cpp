/*
 * Smooths a quaternion as four separate numbers, then repairs what that breaks: the result is
 * scaled back to unit length and the velocity loses its part along the result. The caller keeps
 * deriv between calls and passes it in again.
 */
#include "helpers/camera/QuaternionSmoothDamp.h"

namespace Helpers
{

namespace
{
constexpr float MAX_COMPONENT_SPEED = 1000.0f;
}

Engine::Quat SmoothDampQuaternion(const Engine::Quat& current, Engine::Quat target, Engine::Quat& deriv,
                                  float smoothTime, float deltaTime)
{
    if (deltaTime < Engine::Math::EPSILON)
    {
        return current;
    }
    if (glm::dot(current, target) <= 0.0f)
    {
        target = -target; // the same rotation, the shorter way
    }
    using Engine::Math::SmoothDamp;
    Engine::Vec4 r(SmoothDamp(current.x, target.x, deriv.x, smoothTime, deltaTime, MAX_COMPONENT_SPEED),
                   SmoothDamp(current.y, target.y, deriv.y, smoothTime, deltaTime, MAX_COMPONENT_SPEED),
                   SmoothDamp(current.z, target.z, deriv.z, smoothTime, deltaTime, MAX_COMPONENT_SPEED),
                   SmoothDamp(current.w, target.w, deriv.w, smoothTime, deltaTime, MAX_COMPONENT_SPEED));
    const float length = glm::length(r);
    // Too short to divide by, so the old rotation stands for this step.
    if (length < Engine::Math::EPSILON)
    {
        return current;
    }
    r /= length;
    // Keep the velocity tangent to the new rotation.
    const Engine::Vec4 d(deriv.x, deriv.y, deriv.z, deriv.w);
    // With r = (0, 0, 0, 1) and d = (0.1, 0, 0, 0.2), the 0.2 along r is removed and (0.1, 0, 0,
    // 0) remains.
    const Engine::Vec4 tangent = d - r * glm::dot(d, r);
    // The quaternion constructor takes w first, while the vectors hold it last.
    deriv = Engine::Quat(tangent.w, tangent.x, tangent.y, tangent.z);
    return Engine::Quat(r.w, r.x, r.y, r.z);
}

} // namespace Helpers
