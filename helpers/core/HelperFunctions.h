// HelperFunctions: the small shared functions of the library: number and time formatting for
// display, tag searches below a transform, vector helpers, and screen-space, physics and
// animator tests. Stateless except for the capsule cast's shared hit buffer.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
class Animator;
class Canvas;
class Collider;
class RectTransform;
class Rigidbody;
struct RaycastHit;
} // namespace Engine

namespace Helpers
{

struct Abbrevation
{
    std::int64_t key;
    const char* value;
};

// A screen rectangle [px]: x, y of the lower-left corner (or top-left for GetRect), width, height.
struct ScreenRect
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

class HelperFunctions
{
public:
    // Largest first: the first row whose key is at most |number| names the suffix.
    static const std::vector<Abbrevation> s_abbrevations;

    // ---- number and time formatting ----
    // Short form of a count: 1 150 -> "1.2K", 2 500 000 -> "2.5M". Below 1 000 the plain
    // shortest form (noExtraZeroes) or two decimals.
    static std::string FormatIdleGameGold(double number, bool noExtraZeroes);
    // "ss", "mm:ss", "hh:mm:ss" or "dd:hh:mm:ss" by the largest non-zero unit. A span below zero
    // shows as "00" (a countdown past its end).
    static std::string FormatTimeSpanAuto(std::chrono::duration<double> span);
    // Two decimals ("3.50"); a whole number after rounding shows without them ("3").
    static std::string FormatDouble(double number);
    // Group separators, no decimals: 1234567 -> "1,234,567".
    static std::string FormatLongNumber(std::int64_t number);
    // An editor text with every "{0}" replaced by the number: ("LEVEL {0}", 3) -> "LEVEL 3".
    static std::string FormatWithNumber(std::string_view format, std::int64_t number);

    // ---- tag search (depth first, children in index order, each object before its children) ----
    // Adds the tagged descendants of `parent`; only those active in the hierarchy unless
    // findDisabled. The walk goes below inactive objects too.
    static void FindChildrenByTag(std::vector<Engine::GameObject*>& list, Engine::Transform* parent,
                                  std::string_view tag, bool findDisabled);
    static Engine::GameObject* FindObjectWithTagWithinChildren(Engine::GameObject* root, std::string_view tag,
                                                               bool findDisabled);
    static std::vector<Engine::GameObject*>
    FindObjectsWithTagWithinChildren(Engine::GameObject* root, std::string_view tag, bool findDisabled);

    // ---- vectors and numbers ----
    // Normalises only when the squared length exceeds epsilon^2; otherwise unchanged.
    static Engine::Vec3 NormalizeSafe(const Engine::Vec3& v, float epsilon);
    static Engine::Vec2 NormalizeSafe(const Engine::Vec2& v, float epsilon);
    static Engine::Vec2 ToXZ2D(const Engine::Vec3& v) { return {v.x, v.z}; }
    // Distance on the ground plane (heights ignored).
    static float DistanceXZ(const Engine::Vec3& a, const Engine::Vec3& b)
    {
        return glm::length(ToXZ2D(a) - ToXZ2D(b));
    }
    static Engine::Vec3 ToXZ3D(const Engine::Vec2& v) { return {v.x, 0.0f, v.y}; }
    static Engine::Vec3 ToVector3(const Engine::Vec2& v) { return {v.x, v.y, 0.0f}; }
    static bool CompareFloat(float a, float b, float epsilon) { return std::abs(a - b) < epsilon; }
    // Linear map of value from [from1, to1] onto [from2, to2] (not clamped).
    static float Remap(float value, float from1, float to1, float from2, float to2);
    static double LerpDouble(double a, double b, double t) { return t * b + (1.0 - t) * a; }
    // Deletes every run of white space.
    static std::string RemoveWhiteSpace(std::string_view text);
    // The matrix that slides a point along direction v until its height is y.
    static Engine::Mat4 CreateMatrixToMovePointOntoXZPlane(const Engine::Vec3& v, float y);
    // True when the rectangles overlap on both axes (touching edges count).
    static bool Contains(const ScreenRect& a, const ScreenRect& b);

    // ---- screen space and UI ----
    static bool IsScreenPositionInRectangleBounds(const Engine::Vec2& screenPosition,
                                                  const Engine::RectTransform* rect);
    // The element's screen rectangle [px] with the origin at the top of the screen.
    static ScreenRect GetRect(const Engine::RectTransform* rect);
    // A world point through the main camera onto the canvas's plane (a world position on it);
    // logs and returns zero when the projection fails.
    static Engine::Vec3 WorldToCanvasSpace(const Engine::Canvas* canvas, const Engine::Vec3& worldPosition);

    // ---- physics ----
    // Hits of a capsule swept from point1 towards point2 [m], nearest first; at most 200 kept.
    // Main thread only: the hit buffer is shared, not re-entrant.
    static const std::vector<Engine::RaycastHit>& CapsuleCastAllSorted(const Engine::Vec3& point1,
                                                                       const Engine::Vec3& point2,
                                                                       float radius,
                                                                       Engine::LayerMask layerMask);
    // Stops the body and sets its rotation; centre of mass and inertia from its colliders again.
    static void ResetRigidbody(Engine::Rigidbody* body, const Engine::Quat& rotation);

    // ---- animator ----
    // False while the layer rests in the named state (not in a transition) or has no state.
    static bool IsAnimatorPlaying(const Engine::Animator* animator, std::string_view idleStateName,
                                  int layer);
    static bool IsAnimatorAtClipEnd(const Engine::Animator* animator, int layer);
};

} // namespace Helpers
