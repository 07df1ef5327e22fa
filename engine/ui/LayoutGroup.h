// Automatic layout: horizontal and vertical stacks and grids that place their active children,
// a size fitter that sizes an element to its content, and per-child layout settings. Layout
// runs once a frame before drawing (CanvasSystem); ForceRebuildLayoutImmediate runs it now,
// for code that reads sizes in the same frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEnums.h"

namespace Engine
{
// Per-child overrides; a negative value means "not set".
class LayoutElement : public Behaviour
{
public:
    bool ignoreLayout = false;
    float minWidth = -1.0f, minHeight = -1.0f;
    float preferredWidth = -1.0f, preferredHeight = -1.0f;
    // A share of the space left over, relative to the other children's.
    float flexibleWidth = -1.0f, flexibleHeight = -1.0f;

    void Fields(FieldVisitor& f) override
    {
        f("m_ignoreLayout", ignoreLayout);
        f("m_minWidth", minWidth);
        f("m_minHeight", minHeight);
        f("m_preferredWidth", preferredWidth);
        f("m_preferredHeight", preferredHeight);
        f("m_flexibleWidth", flexibleWidth);
        f("m_flexibleHeight", flexibleHeight);
    }
};

struct LayoutPadding
{
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    void Fields(FieldVisitor& f)
    {
        f("left", left);
        f("right", right);
        f("top", top);
        f("bottom", bottom);
    }
};

class LayoutGroup : public Behaviour
{
public:
    LayoutPadding padding;
    TextAlign childAlignment = TextAlign::UpperLeft;

    // Places the children inside this object's rectangle.
    virtual void Arrange() = 0;
    // The size [canvas units] the group would like for its children.
    virtual Vec2 PreferredSize() const = 0;

    void Fields(FieldVisitor& f) override
    {
        f("m_padding", padding);
        f("m_childAlignment", childAlignment);
    }

protected:
    // Active children that take part in layout, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    // Puts a child's rectangle at (x, y from the top-left of this rectangle, y down) with a size.
    void Place(RectTransform* child, Vec2 topLeftOffset, Vec2 size, bool setWidth, bool setHeight) const;
};

// Children in a row (horizontal) or a column (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup
{
public:
    float spacing = 0.0f;
    // Set the children's sizes (else each keeps its own) ...
    bool childControlWidth = false, childControlHeight = false;
    // ... and share out the remaining space (else the row keeps its preferred length).
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool reverseArrangement = false;

    void Arrange() override;
    Vec2 PreferredSize() const override;

    void Fields(FieldVisitor& f) override
    {
        LayoutGroup::Fields(f);
        f("m_spacing", spacing);
        f("m_childControlWidth", childControlWidth);
        f("m_childControlHeight", childControlHeight);
        f("m_childForceExpandWidth", childForceExpandWidth);
        f("m_childForceExpandHeight", childForceExpandHeight);
        f("m_reverseArrangement", reverseArrangement);
    }

protected:
    explicit HorizontalOrVerticalLayoutGroup(int axis) : m_axis(axis) {}

private:
    int m_axis; // 0 = horizontal, 1 = vertical
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(0) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup
{
public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(1) {}
};

enum class GridCorner
{
    UpperLeft,
    UpperRight,
    LowerLeft,
    LowerRight
};
TOLLBROOK_ENUM(GridCorner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3})

enum class GridAxis
{
    Horizontal,
    Vertical
};
TOLLBROOK_ENUM(GridAxis, {"Horizontal", 0}, {"Vertical", 1})

enum class GridConstraint
{
    Flexible,
    FixedColumnCount,
    FixedRowCount
};
TOLLBROOK_ENUM(GridConstraint, {"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2})

// Children in equal cells, filled row by row (or column by column) from a corner.
class GridLayoutGroup : public LayoutGroup
{
public:
    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing{0.0f};
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;

    void Arrange() override;
    Vec2 PreferredSize() const override;
    // Columns and rows for n children in the current width (or by the constraint).
    Vec2i GridSize(int n) const;

    void Fields(FieldVisitor& f) override
    {
        LayoutGroup::Fields(f);
        f("m_cellSize", cellSize);
        f("m_spacing", spacing);
        f("m_startCorner", startCorner);
        f("m_startAxis", startAxis);
        f("m_constraint", constraint);
        f("m_constraintCount", constraintCount);
    }
};

enum class FitMode
{
    Unconstrained,
    MinSize,
    PreferredSize
};
TOLLBROOK_ENUM(FitMode, {"Unconstrained", 0}, {"MinSize", 1}, {"PreferredSize", 2})

// Sizes its own rectangle to its content (a layout group's or a graphic's preferred size).
class ContentSizeFitter : public Behaviour
{
public:
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;

    void Fields(FieldVisitor& f) override
    {
        f("m_horizontalFit", horizontalFit);
        f("m_verticalFit", verticalFit);
    }
};

namespace LayoutUtility
{
// What layout groups and fitters use for an element [canvas units]: a layout element's values
// first, then a layout group's or a graphic's preferred size, then its current size.
Vec2 PreferredSize(const RectTransform* rt);
Vec2 MinSize(const RectTransform* rt);
Vec2 FlexibleSize(const RectTransform* rt);
} // namespace LayoutUtility

class LayoutRebuilder
{
public:
    // Lays out this element's subtree now.
    static void ForceRebuildLayoutImmediate(RectTransform* root);
    // The whole tree under a canvas (fitters and groups, outermost first).
    static void RebuildTree(RectTransform* root);
};
} // namespace Engine
