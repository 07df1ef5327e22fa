// The transform of a UI element: a rectangle placed relative to its parent's rectangle by
// anchors (fractions of the parent's size), a pivot (fraction of its own size), an anchored
// position (pivot offset from the anchor reference point) and a size delta (size beyond the
// anchors' span). Units are canvas units; an overlay canvas's world space is screen pixels.
#pragma once

#include "engine/core/Transform.h"

#include <array>

namespace Engine
{
// An axis-aligned rectangle: position = lower-left corner.
struct Rect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
    static Rect MinMax(Vec2 mn, Vec2 mx) { return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Transform
{
public:
    RectTransform() = default;

    // ---- placement (all in the parent's canvas units) ----
    Vec2 anchorMin() const { return m_anchorMin; }
    Vec2 anchorMax() const { return m_anchorMax; }
    Vec2 pivot() const { return m_pivot; }
    Vec2 anchoredPosition() const;
    Vec2 sizeDelta() const { return m_sizeDelta; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    // Moves the rectangle so that its pivot lands on the new fraction of its size: the rect stays
    // where it is only if you also move the anchored position (as the editor does); this does not.
    void SetPivot(Vec2 v);
    void SetAnchoredPosition(Vec2 v);
    void SetSizeDelta(Vec2 v);
    // The rectangle's edges relative to the anchors: offsetMin = lower-left corner minus the
    // lower-left anchor point, offsetMax likewise for the upper-right.
    Vec2 offsetMin() const;
    Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Size along one axis, keeping the anchors (axis 0 = x, 1 = y).
    void SetSizeWithCurrentAnchors(int axis, float size);

    // The own rectangle in local space (lower-left = -pivot * size).
    Rect rect() const;
    Vec2 size() const { return rect().size(); }

    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    std::array<Vec3, 4> GetWorldCorners() const;
    std::array<Vec3, 4> GetLocalCorners() const;
    // The axis-aligned bounds of the world corners [px for an overlay canvas].
    Rect ScreenRect() const;

    // Whether a screen point [px] lies inside the rectangle as drawn (rotation and scale included;
    // works when the z scale is 0, which makes the 3D matrix singular).
    bool ContainsScreenPoint(Vec2 screenPoint) const;
    // The screen point in this rectangle's local space; false when the rectangle has collapsed
    // to a line (zero x or y scale) and no local point exists.
    bool ScreenPointToLocalPoint(Vec2 screenPoint, Vec2& localPoint) const;

    // Keeps children's anchored placement up to date after the parent rectangle changed
    // (called by setters; call it yourself after writing localPosition of a stretched parent).
    void ForceUpdateRectTransforms();
    // Brings the local position up to date after a re-parent or an outside write (every
    // RectTransform getter does this itself; the canvas calls it before reading raw matrices).
    void SyncPlacement() const { Sync(); }

    void Fields(FieldVisitor& f) override;

protected:
    void OnParentChanged() override;

private:
    // The parent's rectangle in the parent's local space (zero at the origin without one).
    Rect ParentRect() const;
    Vec2 AnchorReference() const;
    // Adopts a local position written from outside (Transform setters, world-pose re-parenting)
    // as the new anchored position, or re-applies the anchored position after a re-parent that
    // kept the local pose.
    void Sync() const;
    void ApplyPosition();
    // Children keep their anchored positions across a change of this rectangle.
    template <class F> void ChangeRect(F&& change);
    // Marks this subtree for measuring again (see Transform::subtreeChanged).
    void MarkRectChanged();

    Vec2 m_anchorMin{0.5f};
    Vec2 m_anchorMax{0.5f};
    Vec2 m_pivot{0.5f};
    Vec2 m_sizeDelta{100.0f};
    mutable Vec2 m_anchoredPosition{0.0f};
    // The local x, y this rectangle last wrote; a different value means someone else moved it.
    // A new rectangle counts as placed at anchored position 0 (its local position is still 0
    // until the first sync puts it at the anchor point).
    mutable Vec2 m_syncedLocal{0.0f};
    mutable bool m_synced = true;
    mutable bool m_parentChanged = false;

    // The canvas's measure of this subtree for culling: the bounds of every rectangle in it, in
    // the parent's space. Valid while subtreeChanged() is clear.
    friend class CanvasSystem;
    mutable Vec3 m_extentMin{0.0f};
    mutable Vec3 m_extentMax{0.0f};
};
} // namespace Engine
