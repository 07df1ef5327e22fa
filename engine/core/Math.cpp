/*
 * Holds no state: SmoothDamp keeps its velocity in the caller's variable between steps. Public
 * angles are degrees, converted to radians only around the trigonometry. The angle helpers build
 * on one another: Repeat folds a value into a range, DeltaAngle uses it to find the shorter turn,
 * and MoveTowardsAngle steps along that turn. RotateTowards does the same for quaternions through
 * Angle and Slerp.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
Color Color::Lerp(const Color& a, const Color& b, float t)
{
    t = Math::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

bool Bounds::Contains(const Vec3& p) const
{
    const Vec3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

void Bounds::Encapsulate(const Vec3& p)
{
    // Grows from the present box, so a default Bounds keeps the origin inside: adding (2, 0, 0)
    // gives center (1, 0, 0) and extents (1, 0, 0).
    const Vec3 lo = glm::min(min(), p), hi = glm::max(max(), p);
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

namespace Math
{
Quat Euler(const Vec3& d)
{
    const Quat qx = glm::angleAxis(d.x * DEG2RAD, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(d.y * DEG2RAD, Vec3(0, 1, 0));
    const Quat qz = glm::angleAxis(d.z * DEG2RAD, Vec3(0, 0, 1));
    return qy * qx * qz; // Z first, then X, then Y
}

static float Wrap360(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to 360 itself; folding the last 0.0001 degree to 0
    // keeps the result below 360.
    if (a >= 360.0f - 1e-4f) a = 0.0f;
    return a;
}

Vec3 ToEuler(const Quat& qIn)
{
    const Quat q = glm::normalize(qIn);
    // Rotation matrix of qy*qx*qz; solve for x from m[2][1] (row 1, col 2 in math notation).
    const Mat4 m = glm::mat4_cast(q);
    // glm is column-major: m[col][row].
    const float sinX = -m[2][1];
    float x, y, z;
    if (std::fabs(sinX) < 0.99999f)
    {
        x = std::asin(std::clamp(sinX, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    }
    else
    {
        // With x at 90 or -90 degrees, y and z turn about the same axis and can't be told apart,
        // so z is fixed at 0 and y carries the whole turn.
        x = sinX > 0 ? PI / 2 : -PI / 2;
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return {Wrap360(x * RAD2DEG), Wrap360(y * RAD2DEG), Wrap360(z * RAD2DEG)};
}

Quat AngleAxis(float degrees, const Vec3& axis)
{
    const float len = glm::length(axis);
    if (len < EPSILON) return Quat(1, 0, 0, 0);
    return glm::angleAxis(degrees * DEG2RAD, axis / len);
}

Quat LookRotation(const Vec3& forward, const Vec3& up)
{
    const float len = glm::length(forward);
    if (len < EPSILON) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    // When up is parallel to forward the cross product vanishes and can't be normalized. World Y
    // stands in, or X when forward is itself nearly vertical.
    if (glm::length(r) < EPSILON) r = glm::cross(std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0), f);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f); // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b)
{
    // q and -q are the same rotation, hence the absolute value; the cap at 1 keeps rounding from
    // pushing acos out of its domain.
    const float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * RAD2DEG;
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees)
{
    const float angle = Angle(from, to);
    if (angle < 1e-4f) return to;
    // The step becomes a fraction of the arc: 30 degrees of a 90 degree gap gives t = 1/3.
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

Quat Slerp(const Quat& a, const Quat& b, float t)
{
    return glm::slerp(a, b, Clamp01(t));
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
float Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}
float InverseLerp(float a, float b, float v)
{
    return a == b ? 0.0f : Clamp01((v - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta)
{
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float Repeat(float t, float length)
{
    // floor, unlike fmod, also folds negatives upward: t = -30 with length 360 gives 330.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    // A triangle wave over twice the length: with length 3, t = 4 is on the way back and gives 2.
    return length - std::fabs(t - length);
}

float DeltaAngle(float current, float target)
{
    // From 350 to 10 the difference of -340 repeats to 20, the short way round.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta)
{
    const float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Aims at current + d, not at target, so the step crosses the 0/360 seam: from 350 to 10 by 15
    // gives 365, which is not wrapped back.
    return MoveTowards(current, current + d, maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt, float maxSpeed)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step reached or passed the target, from either side: land exactly on it and
    // stop, so the value doesn't swing back.
    if ((original - current > 0.0f) == (out > original))
    {
        out = original;
        velocity = dt > 0 ? (out - original) / dt : 0.0f;
    }
    return out;
}

Vec3 SmoothDamp(const Vec3& current, const Vec3& target, Vec3& velocity, float smoothTime, float dt,
                float maxSpeed)
{
    return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, dt, maxSpeed),
            SmoothDamp(current.y, target.y, velocity.y, smoothTime, dt, maxSpeed),
            SmoothDamp(current.z, target.z, velocity.z, smoothTime, dt, maxSpeed)};
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance)
{
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDistance || len < EPSILON) return target;
    return current + d / len * maxDistance;
}

bool Approximately(float a, float b)
{
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-30f * 8);
}

float SignedAngle(const Vec3& from, const Vec3& to, const Vec3& axis)
{
    const float lf = glm::length(from), lt = glm::length(to);
    if (lf < EPSILON || lt < EPSILON) return 0.0f;
    const float c = std::clamp(glm::dot(from / lf, to / lt), -1.0f, 1.0f);
    const float angle = std::acos(c) * RAD2DEG;
    const float s = glm::dot(axis, glm::cross(from, to));
    return s < 0 ? -angle : angle;
}

Vec3 ClampMagnitude(const Vec3& v, float maxLength)
{
    const float len = glm::length(v);
    return len > maxLength && len > 0 ? v / len * maxLength : v;
}
} // namespace Math
} // namespace Engine
