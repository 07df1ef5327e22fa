/*
 * Evaluates keyed curves and gradients at a given time. Both sort their keys by time whenever keys
 * are set, and the look-ups depend on that order. Curves blend with cubic Hermite weights and key
 * tangents, gradients linearly through Blend, with colour and alpha on separate key lists.
 */
#include "engine/core/Curve.h"

#include <algorithm>

namespace Engine
{
AnimationCurve::AnimationCurve(std::vector<CurveKey> keys)
{
    SetKeys(std::move(keys));
}

void AnimationCurve::SetKeys(std::vector<CurveKey> keys)
{
    m_keys = std::move(keys);
    // Stable, so keys with equal times keep the order given; two such keys make a step in the
    // curve.
    std::stable_sort(m_keys.begin(), m_keys.end(),
                     [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1)
{
    // Expects t0 <= t1: sorting would otherwise swap the keys and leave the slopes on the outer
    // sides, which Evaluate doesn't read. Equal times get slope 0 instead of a division by zero.
    const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, 0, slope}, {t1, v1, slope, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1)
{
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v)
{
    return AnimationCurve({{t0, v, 0, 0}, {t1, v, 0, 0}});
}

float AnimationCurve::Evaluate(float t) const
{
    if (m_keys.empty()) return 0.0f;
    if (t <= m_keys.front().time) return m_keys.front().value;
    if (t >= m_keys.back().time) return m_keys.back().value;
    // t lies strictly between the first and last times here, so the result is neither begin nor
    // end and it - 1 exists. At a time two keys share, the later one starts the span.
    auto it = std::upper_bound(m_keys.begin(), m_keys.end(), t,
                               [](float time, const CurveKey& k) { return time < k.time; });
    const CurveKey& b = *it;
    const CurveKey& a = *(it - 1);
    const float dt = b.time - a.time;
    if (dt <= 0.0f) return b.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    // Tangents are slopes per unit of time, so dt scales them to the span. Linear(0, 2, 4, 10) at
    // t = 1 has s = 0.25 and slope 2: 1.6875 + 1.125 + 1.5625 - 0.375 = 4.
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

bool AnimationCurve::operator==(const AnimationCurve& o) const
{
    if (m_keys.size() != o.m_keys.size()) return false;
    for (size_t i = 0; i < m_keys.size(); ++i)
    {
        const auto &a = m_keys[i], &b = o.m_keys[i];
        if (a.time != b.time || a.value != b.value || a.inTangent != b.inTangent ||
            a.outTangent != b.outTangent)
            return false;
    }
    return true;
}

Gradient::Gradient(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas)
{
    SetKeys(std::move(colors), std::move(alphas));
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas)
{
    m_colors = std::move(colors);
    m_alphas = std::move(alphas);
    std::stable_sort(m_colors.begin(), m_colors.end(), [](auto& a, auto& b) { return a.time < b.time; });
    std::stable_sort(m_alphas.begin(), m_alphas.end(), [](auto& a, auto& b) { return a.time < b.time; });
}

// keys must not be empty, since front() and back() are read unchecked; Evaluate tests for that.
// Between the ends, the earlier of two keys with the same time answers at that time, unlike in
// AnimationCurve.
template <class Key, class Get, class Mix>
static auto Blend(const std::vector<Key>& keys, float t, Get get, Mix mix)
{
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].time)
        {
            const float span = keys[i].time - keys[i - 1].time;
            const float s = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
            return mix(get(keys[i - 1]), get(keys[i]), s);
        }
    return get(keys.back());
}

Color Gradient::Evaluate(float t) const
{
    Color c = Color::White();
    if (!m_colors.empty())
        c = Blend(
            m_colors, t, [](const GradientColorKey& k) { return k.color; },
            [](const Color& a, const Color& b, float s) { return Color::Lerp(a, b, s); });
    // Replaces whatever alpha the blended colour keys carried; opacity comes from the alpha keys
    // alone.
    c.a = m_alphas.empty() ? 1.0f
                           : Blend(
                                 m_alphas, t, [](const GradientAlphaKey& k) { return k.alpha; },
                                 [](float a, float b, float s) { return a + (b - a) * s; });
    return c;
}

bool Gradient::operator==(const Gradient& o) const
{
    if (m_colors.size() != o.m_colors.size() || m_alphas.size() != o.m_alphas.size()) return false;
    for (size_t i = 0; i < m_colors.size(); ++i)
        if (!(m_colors[i].color == o.m_colors[i].color) || m_colors[i].time != o.m_colors[i].time)
            return false;
    for (size_t i = 0; i < m_alphas.size(); ++i)
        if (m_alphas[i].alpha != o.m_alphas[i].alpha || m_alphas[i].time != o.m_alphas[i].time) return false;
    return true;
}
} // namespace Engine
