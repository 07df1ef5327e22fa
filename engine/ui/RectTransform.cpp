/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and a local position.
 * The size is derived on demand from the parent's rectangle, while the anchored position and the
 * Transform's local position are two stored forms of one placement, which Sync reconciles. Setters
 * that change the shape go through ChangeRect: it syncs first, changes the fields, then writes new
 * local positions for this rectangle and the rectangles below it. Corner and screen queries sync
 * before they read the world matrix.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/Registry.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(RectTransform, "RectTransform");

Rect RectTransform::ParentRect() const
{
    // Only the direct parent counts. Under a plain Transform the size is the size delta alone and
    // the anchors all meet at the parent's origin.
    if (const auto* p = dynamic_cast<const RectTransform*>(parent())) return p->rect();
    return {};
}

Rect RectTransform::rect() const
{
    const Rect pr = ParentRect();
    // With a parent 200 wide, anchors 0 to 1 and a size delta of -20, the width is 180; a pivot of
    // 0.5 then puts x at -90.
    const Vec2 size = pr.size() * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

Vec2 RectTransform::AnchorReference() const
{
    const Rect pr = ParentRect();
    // The pivot picks a point within the anchors' span: for a parent from -100 to 100, anchors
    // 0.25 to 0.75 and pivot 0, x is -100 + 200 * 0.25 = -50.
    return pr.min() + pr.size() * (m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot);
}

void RectTransform::Sync() const
{
    const Vec2 local(localPosition().x, localPosition().y);
    // The comparison is exact, so ApplyPosition must store the same floats it writes. This test
    // comes before the re-parent test: a local position rewritten after a re-parent wins over the
    // old anchored position.
    if (!m_synced || local != m_syncedLocal)
    {
        // First use, or moved through the Transform API: the local pose is the truth.
        m_anchoredPosition = local - AnchorReference();
        m_syncedLocal = local;
        m_synced = true;
        m_parentChanged = false;
    }
    else if (m_parentChanged)
    {
        // Re-parented keeping the local pose: keep the anchored placement instead.
        m_parentChanged = false;
        const_cast<RectTransform*>(this)->ApplyPosition();
    }
}

void RectTransform::ApplyPosition()
{
    const Vec2 p = AnchorReference() + m_anchoredPosition;
    // Recorded along with the write, so that the next Sync does not take this move for one from
    // outside. Only x and y belong to the layout; z is kept.
    m_syncedLocal = p;
    m_synced = true;
    const Vec3& lp = localPosition();
    if (lp.x != p.x || lp.y != p.y) SetLocalPosition(Vec3(p, lp.z));
}

void RectTransform::MarkRectChanged()
{
    // Stretched children change size with this rectangle, so the whole subtree is measured again.
    MarkSubtreeChanged();
    // An explicit stack replaces recursion. It walks plain Transforms too, since rectangles may
    // sit below them.
    std::vector<Transform*> open(Children().begin(), Children().end());
    while (!open.empty())
    {
        Transform* t = open.back();
        open.pop_back();
        t->MarkSubtreeChanged();
        open.insert(open.end(), t->Children().begin(), t->Children().end());
    }
}

template <class F> void RectTransform::ChangeRect(F&& change)
{
    // Pending outside moves must be adopted before the change, here and in the children: Sync
    // converts them with the current anchors and parent rectangle, and afterwards they would be
    // measured against the new ones.
    Sync();
    std::vector<RectTransform*> kids;
    for (Transform* c : Children())
        if (auto* r = dynamic_cast<RectTransform*>(c))
        {
            r->Sync();
            kids.push_back(r);
        }
    const Vec2 anchorMin = m_anchorMin, anchorMax = m_anchorMax, pivot = m_pivot, sizeDelta = m_sizeDelta;
    change();
    // A change of the anchored position alone leaves the rectangle as it was, so the subtree is
    // not marked from here.
    if (anchorMin != m_anchorMin || anchorMax != m_anchorMax || pivot != m_pivot || sizeDelta != m_sizeDelta)
        MarkRectChanged();
    ApplyPosition();
    // A new size or pivot moves the children's anchor points, so their local positions are written
    // again, level by level.
    for (RectTransform* r : kids)
        r->ForceUpdateRectTransforms();
}

void RectTransform::ForceUpdateRectTransforms()
{
    // The anchored position stays; the local position follows the (possibly new) parent rect.
    std::vector<RectTransform*> kids;
    for (Transform* c : Children())
        if (auto* r = dynamic_cast<RectTransform*>(c))
        {
            r->Sync();
            kids.push_back(r);
        }
    // This rectangle goes first; each child then does the same for its own children.
    ApplyPosition();
    for (RectTransform* r : kids)
        r->ForceUpdateRectTransforms();
}

void RectTransform::OnParentChanged()
{
    // Decided lazily: SetParent(p, true) rewrites the local pose right after this call.
    m_parentChanged = true;
}

Vec2 RectTransform::anchoredPosition() const
{
    Sync();
    return m_anchoredPosition;
}

void RectTransform::SetAnchoredPosition(Vec2 v)
{
    Sync();
    m_anchoredPosition = v;
    ApplyPosition();
}

void RectTransform::SetAnchorMin(Vec2 v)
{
    ChangeRect([&] { m_anchorMin = v; });
}
void RectTransform::SetAnchorMax(Vec2 v)
{
    ChangeRect([&] { m_anchorMax = v; });
}
void RectTransform::SetAnchors(Vec2 mn, Vec2 mx)
{
    ChangeRect(
        [&]
        {
            m_anchorMin = mn;
            m_anchorMax = mx;
        });
}
void RectTransform::SetPivot(Vec2 v)
{
    ChangeRect([&] { m_pivot = v; });
}
void RectTransform::SetSizeDelta(Vec2 v)
{
    ChangeRect([&] { m_sizeDelta = v; });
}

Vec2 RectTransform::offsetMin() const
{
    // Lower-left corner in the parent's space minus the lower-left anchor point.
    const Rect pr = ParentRect();
    const Vec2 corner = AnchorReference() + anchoredPosition() + rect().min();
    return corner - (pr.min() + pr.size() * m_anchorMin);
}

Vec2 RectTransform::offsetMax() const
{
    const Rect r = rect();
    const Rect pr = ParentRect();
    // Upper-right corner in the parent's space minus the upper-right anchor point.
    const Vec2 corner = AnchorReference() + anchoredPosition() + r.max();
    return corner - (pr.min() + pr.size() * m_anchorMax);
}

void RectTransform::SetOffsetMin(Vec2 v)
{
    // Measured before the change, because offsetMin depends on the fields about to be written.
    const Vec2 d = v - offsetMin();
    ChangeRect(
        [&]
        {
            m_sizeDelta -= d;
            // Keeps the upper-right corner in place: with d = 10 and pivot 0.5 the width shrinks
            // by 10 and the pivot moves right by 5, so the right edge moves 5 - 5 = 0.
            m_anchoredPosition += d * (Vec2(1.0f) - m_pivot);
        });
}

void RectTransform::SetOffsetMax(Vec2 v)
{
    const Vec2 d = v - offsetMax();
    ChangeRect(
        [&]
        {
            m_sizeDelta += d;
            // The mirror case: the pivot moves by its share of the growth, which leaves the
            // lower-left corner where it was.
            m_anchoredPosition += d * m_pivot;
        });
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size)
{
    if (axis < 0 || axis > 1) return;
    const Rect pr = ParentRect();
    const float span = (axis == 0 ? pr.width : pr.height) * (m_anchorMax[axis] - m_anchorMin[axis]);
    Vec2 sd = m_sizeDelta;
    // The size delta is what the anchors do not supply: a parent 400 wide with anchors 0.25 to
    // 0.75 spans 200, so a size of 250 needs 50.
    sd[axis] = size - span;
    SetSizeDelta(sd);
}

std::array<Vec3, 4> RectTransform::GetLocalCorners() const
{
    const Rect r = rect();
    return {Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0), Vec3(r.x + r.width, r.y + r.height, 0),
            Vec3(r.x + r.width, r.y, 0)};
}

std::array<Vec3, 4> RectTransform::GetWorldCorners() const
{
    Sync();
    const Mat4 m = localToWorldMatrix();
    auto c = GetLocalCorners();
    for (Vec3& p : c)
        p = Vec3(m * Vec4(p, 1.0f));
    return c;
}

Rect RectTransform::ScreenRect() const
{
    const auto c = GetWorldCorners();
    // Starting from a real corner needs no sentinel values. A rotated rectangle gets bounds larger
    // than itself.
    Vec2 mn(c[0]), mx(c[0]);
    for (const Vec3& p : c)
    {
        mn = glm::min(mn, Vec2(p));
        mx = glm::max(mx, Vec2(p));
    }
    return Rect::MinMax(mn, mx);
}

bool RectTransform::ScreenPointToLocalPoint(Vec2 screenPoint, Vec2& localPoint) const
{
    // Only the x-y part of the matrix matters for an overlay canvas; inverting that 2D affine map
    // ignores the z column, so a zero z scale does no harm.
    Sync();
    const Mat4 m = localToWorldMatrix();
    // The matrix is indexed by column first, so b is what local y adds to screen x.
    const float a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return false;
    const Vec2 p = screenPoint - Vec2(m[3][0], m[3][1]);
    // The 2x2 inverse: with scale 2 and origin (100, 50), the point (120, 90) gives p = (20, 40),
    // det = 4 and the local point (10, 20).
    localPoint = Vec2((d * p.x - b * p.y) / det, (-c * p.x + a * p.y) / det);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screenPoint) const
{
    Vec2 local;
    // A collapsed rectangle contains no point. Otherwise points on the edges count as inside.
    if (!ScreenPointToLocalPoint(screenPoint, local)) return false;
    return rect().Contains(local);
}

void RectTransform::Fields(FieldVisitor& f)
{
    Transform::Fields(f);
    Vec2 ap = anchoredPosition();
    // Copies, not the members, go to the visitor, so that ChangeRect can compare old and new
    // values and sync the children against the old rectangle.
    Vec2 amin = m_anchorMin, amax = m_anchorMax, piv = m_pivot, sd = m_sizeDelta;
    f("m_anchorMin", amin);
    f("m_anchorMax", amax);
    f("m_pivot", piv);
    f("m_sizeDelta", sd);
    f("m_anchoredPosition", ap);
    if (f.IsReading())
    {
        // A template's "position" is the fallback; an anchored position, when given, wins.
        ChangeRect(
            [&]
            {
                m_anchorMin = amin;
                m_anchorMax = amax;
                m_pivot = piv;
                m_sizeDelta = sd;
                m_anchoredPosition = ap;
            });
    }
}
} // namespace Engine
