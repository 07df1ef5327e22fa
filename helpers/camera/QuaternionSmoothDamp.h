// Critically damped smoothing of a rotation: each of the four components eases toward the target
// with the engine's SmoothDamp, the shorter way round, and the result is normalised. `deriv` is
// the smoothing velocity, kept tangent to the rotation between calls.
#pragma once

#include "engine/core/Math.h"

namespace Helpers
{

// The rotation after `deltaTime` [s]; `current` unchanged for a step of (almost) zero.
Engine::Quat SmoothDampQuaternion(const Engine::Quat& current, Engine::Quat target, Engine::Quat& deriv,
                                  float smoothTime, float deltaTime);

} // namespace Helpers
