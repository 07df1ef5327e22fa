// Key-framed curves and colour gradients: field types of components and asset types of their own.
#pragma once

#include "engine/core/Math.h"

#include <vector>

namespace Engine
{
struct CurveKey
{
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

// Cubic Hermite between keys; clamped to the first and last key outside their range.
class AnimationCurve
{
public:
    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<CurveKey> keys);
    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);

    float Evaluate(float time) const;
    const std::vector<CurveKey>& Keys() const { return m_keys; }
    void SetKeys(std::vector<CurveKey> keys);
    size_t Length() const { return m_keys.size(); }
    // Time of the last key (0 for an empty curve) [s].
    float Duration() const { return m_keys.empty() ? 0.0f : m_keys.back().time; }
    bool operator==(const AnimationCurve& other) const;

private:
    std::vector<CurveKey> m_keys; // sorted by time
};

struct GradientColorKey
{
    Color color;
    float time = 0.0f; // [0, 1]
};

struct GradientAlphaKey
{
    float alpha = 1.0f;
    float time = 0.0f; // [0, 1]
};

// Colour and alpha keys blended linearly; white and opaque when empty.
class Gradient
{
public:
    Gradient() = default;
    Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    Color Evaluate(float time) const;
    const std::vector<GradientColorKey>& ColorKeys() const { return m_colors; }
    const std::vector<GradientAlphaKey>& AlphaKeys() const { return m_alphas; }
    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    bool operator==(const Gradient& other) const;

private:
    std::vector<GradientColorKey> m_colors;
    std::vector<GradientAlphaKey> m_alphas;
};
} // namespace Engine
