/*
 * Turns linear progress into eased progress with one closed-form formula per ease, picked by a
 * switch. Input is clamped first, so the formulas only handle 0 to 1, while their results may
 * leave that range. Nothing is stored between calls, so the same input gives the same output. The
 * tween core replaces Unset with a real ease before it calls in here.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
constexpr float BACK = 1.70158f; // overshoot of the back eases (about 10 %)

float OutBounce(float t)
{
    // Four parabolas of equal curvature. Since n = d * d, each piece reaches 1 where it meets the
    // next: at t = 2 / d the second gives n * (0.5 / d)^2 + 0.75 = 1.
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d)
    {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d)
    {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
} // namespace

float EvaluateEase(Ease ease, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    const float pi = 3.14159265358979f;
    switch (ease)
    {
    case Ease::Unset:
    case Ease::Linear:
        return t;
    case Ease::InSine:
        return 1.0f - std::cos(t * pi * 0.5f);
    case Ease::OutSine:
        return std::sin(t * pi * 0.5f);
    case Ease::InOutSine:
        return -(std::cos(pi * t) - 1.0f) * 0.5f;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1.0f - std::pow(-2 * t + 2, 2.0f) * 0.5f;
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1.0f - std::pow(-2 * t + 2, 3.0f) * 0.5f;
    case Ease::InQuart:
        return t * t * t * t;
    case Ease::OutQuart:
        return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart:
        return t < 0.5f ? 8 * t * t * t * t : 1.0f - std::pow(-2 * t + 2, 4.0f) * 0.5f;
    case Ease::InExpo:
        // The formula alone gives 2^-10, about 0.001, at t = 0, so the exact start is returned
        // separately.
        return t <= 0.0f ? 0.0f : std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo:
        return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        if (t <= 0.0f || t >= 1.0f) return t;
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) * 0.5f : (2.0f - std::pow(2.0f, -20 * t + 10)) * 0.5f;
    case Ease::InBack:
        return (BACK + 1) * t * t * t - BACK * t * t;
    case Ease::OutBack:
    {
        const float u = t - 1.0f;
        return 1.0f + (BACK + 1) * u * u * u + BACK * u * u;
    }
    case Ease::InOutBack:
    {
        // Each half is scaled by 0.5, so the larger constant doubles the overshoot to about 20 %
        // and the halving brings it back to about 10 %.
        const float c = BACK * 1.525f;
        return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) * 0.5f
                        : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) * 0.5f;
    }
    case Ease::OutElastic:
        // At t = 1 the wave is still about 0.0005 above the target, so the ends are returned
        // exactly.
        if (t <= 0.0f || t >= 1.0f) return t;
        return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1.0f;
    case Ease::OutBounce:
        return OutBounce(t);
    }
    return t;
}
} // namespace Engine
