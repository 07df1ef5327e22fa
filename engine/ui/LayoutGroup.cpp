/*
 * Sizes and positions UI elements from the top of the hierarchy down: at each node a content size
 * fitter resizes the node, its layout group arranges the direct children, then the walk enters
 * those children. Measuring goes the other way, as a group's preferred size is built from its
 * children through LayoutUtility::PreferredSize, which calls nested groups in turn. Nothing is
 * cached; the rectangles carry the state, so a parent can read a size that a child's own fitter
 * changes later in the same pass. ForceRebuildLayoutImmediate therefore makes two passes.
 */
#include "engine/ui/LayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(LayoutElement, "LayoutElement");
TOLLBROOK_REGISTER_COMPONENT(HorizontalLayoutGroup, "HorizontalLayoutGroup");
TOLLBROOK_REGISTER_COMPONENT(VerticalLayoutGroup, "VerticalLayoutGroup");
TOLLBROOK_REGISTER_COMPONENT(GridLayoutGroup, "GridLayoutGroup");
TOLLBROOK_REGISTER_COMPONENT(ContentSizeFitter, "ContentSizeFitter");

namespace
{
// Walks the component list in place: layout runs over the whole canvas every frame.
template <class T> T* EnabledOn(const GameObject* go)
{
    // The cast lets a base type such as LayoutGroup match its subclasses; the first enabled match
    // in component order wins.
    for (const auto& c : go->Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->enabled() && !t->IsDestroyPending()) return t;
    return nullptr;
}

// Alignment as fractions of the free space: x from the left, y from the top.
Vec2 AlignFraction(TextAlign a)
{
    // Relies on TextAlign counting row by row in threes: 5 is column 2, row 1, which gives (1,
    // 0.5).
    const int i = static_cast<int>(a);
    return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}
} // namespace

namespace LayoutUtility
{
// Later sources override earlier ones: the current rectangle, then an enabled group or else the
// largest graphic preference per axis, then LayoutElement, with the minimum as a floor. A
// preferred width of 50 with a minimum of 80 gives 80.
Vec2 PreferredSize(const RectTransform* rt)
{
    if (!rt) return Vec2(0.0f);
    const GameObject* go = rt->gameObject();
    Vec2 size = rt->rect().size();
    // A group hides the graphics on its own object, so a panel's background sprite does not decide
    // the panel's size.
    if (const LayoutGroup* g = EnabledOn<LayoutGroup>(go))
        size = g->PreferredSize();
    else
    {
        Vec2 best(-1.0f);
        for (const auto& c : go->Components())
            if (auto* gr = dynamic_cast<Graphic*>(c.get()); gr && gr->enabled())
                best = glm::max(best, gr->PreferredSize());
        if (best.x >= 0) size.x = best.x;
        if (best.y >= 0) size.y = best.y;
    }
    if (const LayoutElement* e = EnabledOn<LayoutElement>(go))
    {
        if (e->preferredWidth >= 0) size.x = e->preferredWidth;
        if (e->preferredHeight >= 0) size.y = e->preferredHeight;
    }
    return glm::max(size, MinSize(rt));
}

Vec2 MinSize(const RectTransform* rt)
{
    Vec2 m(0.0f);
    if (!rt) return m;
    if (const LayoutElement* e = EnabledOn<LayoutElement>(rt->gameObject()))
    {
        if (e->minWidth >= 0) m.x = e->minWidth;
        if (e->minHeight >= 0) m.y = e->minHeight;
    }
    return m;
}

// -1 means unset and leaves the choice to the group's force-expand flag; 0 is a real value that
// refuses extra space.
Vec2 FlexibleSize(const RectTransform* rt)
{
    Vec2 f(-1.0f);
    if (!rt) return f;
    if (const LayoutElement* e = EnabledOn<LayoutElement>(rt->gameObject()))
    {
        f.x = e->flexibleWidth;
        f.y = e->flexibleHeight;
    }
    return f;
}
} // namespace LayoutUtility

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const
{
    std::vector<RectTransform*> out;
    for (Transform* t : transform()->Children())
    {
        GameObject* go = t->gameObject();
        if (!go->activeInHierarchy() || go->IsDestroyPending()) continue;
        auto* rt = dynamic_cast<RectTransform*>(t);
        if (!rt) continue;
        if (const LayoutElement* e = EnabledOn<LayoutElement>(go); e && e->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// The offset runs down from the parent's top left corner, while anchoredPosition points up to the
// pivot, hence the minus. Offset (10, 20), size (100, 40) and pivot (0.5, 0.5) give (60, -40).
void LayoutGroup::Place(RectTransform* child, Vec2 offset, Vec2 size, bool setWidth, bool setHeight) const
{
    // Anchors go first: with both on one point sizeDelta equals the size, which the comparisons
    // below rely on.
    if (child->anchorMin() != Vec2(0, 1) || child->anchorMax() != Vec2(0, 1))
        child->SetAnchors(Vec2(0, 1), Vec2(0, 1));
    if (setWidth && child->sizeDelta().x != size.x) child->SetSizeWithCurrentAnchors(0, size.x);
    if (setHeight && child->sizeDelta().y != size.y) child->SetSizeWithCurrentAnchors(1, size.y);
    const Vec2 s = child->rect().size();
    const Vec2 p = child->pivot();
    const Vec2 ap(offset.x + p.x * s.x, -(offset.y + (1.0f - p.y) * s.y));
    if (child->anchoredPosition() != ap) child->SetAnchoredPosition(ap);
}

// ---- stacks ----
Vec2 HorizontalOrVerticalLayoutGroup::PreferredSize() const
{
    // Sums along the main axis and takes the maximum across it. In a row, widths 50 and 70 with
    // spacing 10 and padding 5 at each end give 140.
    const int a = m_axis, c = 1 - a;
    const auto kids = LayoutChildren();
    Vec2 size(0.0f);
    const bool controlMain = a == 0 ? childControlWidth : childControlHeight;
    const bool controlCross = c == 0 ? childControlWidth : childControlHeight;
    for (RectTransform* k : kids)
    {
        const Vec2 pref = LayoutUtility::PreferredSize(k), own = k->rect().size();
        size[a] += controlMain ? pref[a] : own[a];
        size[c] = std::max(size[c], controlCross ? pref[c] : own[c]);
    }
    if (!kids.empty()) size[a] += spacing * static_cast<float>(kids.size() - 1);
    size.x += padding.left + padding.right;
    size.y += padding.top + padding.bottom;
    return size;
}

void HorizontalOrVerticalLayoutGroup::Arrange()
{
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    auto kids = LayoutChildren();
    if (kids.empty()) return;
    if (reverseArrangement) std::reverse(kids.begin(), kids.end());
    const int a = m_axis, c = 1 - a;
    const bool control[2] = {childControlWidth, childControlHeight};
    const bool expand[2] = {childForceExpandWidth, childForceExpandHeight};
    const Vec2 inner = self->rect().size() - Vec2(padding.left + padding.right, padding.top + padding.bottom);
    const Vec2 align = AlignFraction(childAlignment);
    const Vec2 lead(padding.left, padding.top);

    const size_t n = kids.size();
    std::vector<float> slot(n), flex(n);
    float total = spacing * static_cast<float>(n - 1), flexSum = 0.0f;
    for (size_t i = 0; i < n; ++i)
    {
        slot[i] = control[a] ? LayoutUtility::PreferredSize(kids[i])[a] : kids[i]->rect().size()[a];
        const float f = LayoutUtility::FlexibleSize(kids[i])[a];
        flex[i] = f >= 0 ? f : (expand[a] ? 1.0f : 0.0f);
        total += slot[i];
        flexSum += flex[i];
    }
    float pos = 0.0f;
    const float extra = inner[a] - total;
    // Spare room is shared by flex weight: inner 300, slots 50 and 100 and spacing 10 leave 140,
    // so equal weights give 120 and 170. Without weights the whole stack shifts instead, by 70
    // when centred. When room is short no slot shrinks and the stack runs past the far end.
    if (extra > 0 && flexSum > 0)
        for (size_t i = 0; i < n; ++i)
            slot[i] += extra * flex[i] / flexSum;
    else if (extra > 0)
        pos = extra * align[a];

    for (size_t i = 0; i < n; ++i)
    {
        RectTransform* k = kids[i];
        Vec2 size = k->rect().size();
        // A child whose size is not controlled keeps it and is aligned inside its slot by the
        // offset below.
        if (control[a]) size[a] = slot[i];
        if (control[c])
            size[c] =
                expand[c] ? inner[c] : std::min(LayoutUtility::PreferredSize(k)[c], std::max(inner[c], 0.0f));
        Vec2 offset = lead;
        offset[a] += pos + (slot[i] - size[a]) * align[a];
        offset[c] += (inner[c] - size[c]) * align[c];
        Place(k, offset, size, control[0], control[1]);
        pos += slot[i] + spacing;
    }
}

// ---- grid ----
Vec2i GridLayoutGroup::GridSize(int n) const
{
    n = std::max(n, 1);
    const auto* self = dynamic_cast<const RectTransform*>(transform());
    const Vec2 inner = (self ? self->rect().size() : Vec2(0.0f)) -
                       Vec2(padding.left + padding.right, padding.top + padding.bottom);
    int cols = 1, rows = 1;
    // k cells have only k - 1 gaps, so one gap is added before dividing: 320 with cells of 100 and
    // gaps of 10 gives 330 / 110 = 3. The 0.001 keeps rounding from losing an exact fit.
    auto fit = [](float space, float cell, float gap) {
        return std::max(1,
                        static_cast<int>(std::floor((space + gap + 0.001f) / std::max(cell + gap, 1e-3f))));
    };
    switch (constraint)
    {
    case GridConstraint::FixedColumnCount:
        cols = std::max(1, constraintCount);
        // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows.
        rows = (n + cols - 1) / cols;
        break;
    case GridConstraint::FixedRowCount:
        rows = std::max(1, constraintCount);
        cols = (n + rows - 1) / rows;
        break;
    case GridConstraint::Flexible:
        if (startAxis == GridAxis::Horizontal)
        {
            cols = std::min(n, fit(inner.x, cellSize.x, spacing.x));
            rows = (n + cols - 1) / cols;
        }
        else
        {
            rows = std::min(n, fit(inner.y, cellSize.y, spacing.y));
            cols = (n + rows - 1) / rows;
        }
        break;
    }
    return {cols, rows};
}

Vec2 GridLayoutGroup::PreferredSize() const
{
    // Under the Flexible constraint GridSize reads the current rectangle, so this result depends
    // on the size already set.
    const int n = static_cast<int>(LayoutChildren().size());
    const Vec2i g = GridSize(n);
    Vec2 size = n == 0 ? Vec2(0.0f) : Vec2(g) * cellSize + Vec2(g - Vec2i(1)) * spacing;
    size.x += padding.left + padding.right;
    size.y += padding.top + padding.bottom;
    return size;
}

void GridLayoutGroup::Arrange()
{
    auto* self = dynamic_cast<RectTransform*>(transform());
    if (!self) return;
    const auto kids = LayoutChildren();
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    const Vec2i g = GridSize(n);
    const Vec2 inner = self->rect().size() - Vec2(padding.left + padding.right, padding.top + padding.bottom);
    // The full grid is aligned as one block, so a part-filled last line stays on the start
    // corner's side.
    const Vec2 block = Vec2(g) * cellSize + Vec2(g - Vec2i(1)) * spacing;
    const Vec2 start = Vec2(padding.left, padding.top) + (inner - block) * AlignFraction(childAlignment);
    const bool flipX = startCorner == GridCorner::UpperRight || startCorner == GridCorner::LowerRight;
    const bool flipY = startCorner == GridCorner::LowerLeft || startCorner == GridCorner::LowerRight;
    for (int i = 0; i < n; ++i)
    {
        // Filling rows of 3, index 3 lands in column 0, row 1; an UpperRight start corner then
        // mirrors it to column 2.
        int col = startAxis == GridAxis::Horizontal ? i % g.x : i / g.y;
        int row = startAxis == GridAxis::Horizontal ? i / g.x : i % g.y;
        if (flipX) col = g.x - 1 - col;
        if (flipY) row = g.y - 1 - row;
        const Vec2 offset =
            start + Vec2(static_cast<float>(col), static_cast<float>(row)) * (cellSize + spacing);
        Place(kids[i], offset, cellSize, true, true);
    }
}

// ---- rebuild ----
namespace
{
void RebuildNode(RectTransform* rt)
{
    GameObject* go = rt->gameObject();
    if (!go->activeInHierarchy()) return;
    // The fitter goes first because Arrange divides up the size it sets here.
    if (const ContentSizeFitter* f = EnabledOn<ContentSizeFitter>(go))
    {
        const Vec2 pref = LayoutUtility::PreferredSize(rt), mn = LayoutUtility::MinSize(rt);
        if (f->horizontalFit != FitMode::Unconstrained)
        {
            const float w = f->horizontalFit == FitMode::MinSize ? mn.x : pref.x;
            if (rt->rect().width != w) rt->SetSizeWithCurrentAnchors(0, w);
        }
        if (f->verticalFit != FitMode::Unconstrained)
        {
            // Wrapped text gets its height for the width just set.
            const float h = f->verticalFit == FitMode::MinSize ? mn.y : LayoutUtility::PreferredSize(rt).y;
            if (rt->rect().height != h) rt->SetSizeWithCurrentAnchors(1, h);
        }
    }
    // Arranging can resize the children, so it must precede the walk into them, where they lay out
    // their own contents.
    if (LayoutGroup* g = EnabledOn<LayoutGroup>(go)) g->Arrange();
    // By index with the count re-read: layout never adds or removes children, but stays safe.
    for (size_t i = 0; i < rt->Children().size(); ++i)
        if (auto* child = dynamic_cast<RectTransform*>(rt->Children()[i])) RebuildNode(child);
}
} // namespace

void LayoutRebuilder::RebuildTree(RectTransform* root)
{
    if (root) RebuildNode(root);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* root)
{
    if (!root) return;
    // Children first so that a fitter sees its content's final sizes, then this level again.
    RebuildNode(root);
    // Nested fitters have set their sizes by now, so parents can measure them again.
    RebuildNode(root);
}
} // namespace Engine
