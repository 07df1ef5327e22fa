// Stacks, grids and size fitters: where children land, who gets the spare space, and content that
// grows with its children (scroll lists).
#include "UiFixture.h"

#include "engine/ui/LayoutGroup.h"

using namespace UiTest;

// Lays out children under a group component and checks where each one lands. A test builds a
// parent with Element, sets the group's public fields, adds children and then runs the layout,
// mostly with ForceRebuildLayoutImmediate and once through an ordinary Frame. Results are read
// back through FromTopLeft, so expected values follow reading order. Changing a field or removing
// a child is followed by another rebuild before positions are read again.
class LayoutGroups : public UiFixture
{
protected:
    // Child rectangles relative to the parent's top-left corner, y down: (x, y, w, h).
    static Rect FromTopLeft(const RectTransform* parent, const RectTransform* child)
    {
        const Rect p = parent->ScreenRect(), c = child->ScreenRect();
        // Screen y points up, so the distance from the top is the parent's top edge minus the
        // child's. A parent from 0 to 600 and a child whose top is at 570 give 30.
        return {c.x - p.x, (p.y + p.height) - (c.y + c.height), c.width, c.height};
    }
};

TEST_F(LayoutGroups, ShouldStackChildrenWithPaddingSpacingAndAlignment)
{
    RectTransform* list = Element("List", root(), {0, 0}, {400, 600});
    auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The order is left, right, top, bottom: the inner width is 400 - 10 - 20 = 370, and the first
    // child starts 30 down.
    group->padding = {10, 20, 30, 0};
    group->spacing = 5;
    group->childForceExpandHeight = false;
    group->childForceExpandWidth = false;
    group->childAlignment = TextAlign::UpperCenter;
    RectTransform* a = Element("A", list, {0, 0}, {100, 50});
    RectTransform* b = Element("B", list, {0, 0}, {200, 80});
    RectTransform* hidden = Element("Hidden", list, {0, 0}, {100, 100});
    hidden->gameObject()->SetActive(false);
    LayoutRebuilder::ForceRebuildLayoutImmediate(list);
    // Inner width 370 from x = 10: A centred at 10 + (370 - 100) / 2.
    EXPECT_EQ(FromTopLeft(list, a), Rect(145, 30, 100, 50));
    // Centred at 10 + (370 - 200) / 2 = 95, and below A at 30 + 50 + 5 = 85.
    EXPECT_EQ(FromTopLeft(list, b), Rect(95, 85, 200, 80));

    group->childControlWidth = true;
    group->childForceExpandWidth = true;
    LayoutRebuilder::ForceRebuildLayoutImmediate(list);
    // Only the width is controlled, so A keeps its own height of 50.
    EXPECT_EQ(FromTopLeft(list, a), Rect(10, 30, 370, 50)) << "controlled and expanded to the inner width";
}

TEST_F(LayoutGroups, ShouldShareSpareSpaceByFlexibleWeights)
{
    RectTransform* row = Element("Row", root(), {0, 0}, {300, 100});
    auto* group = row->gameObject()->AddComponent<HorizontalLayoutGroup>();
    group->childControlWidth = true;
    group->childControlHeight = true;
    group->childForceExpandWidth = false;
    // The elements' own width of 10 plays no part, as the layout element's preferred width takes
    // its place.
    RectTransform* a = Element("A", row, {0, 0}, {10, 10});
    RectTransform* b = Element("B", row, {0, 0}, {10, 10});
    auto* ea = a->gameObject()->AddComponent<LayoutElement>();
    ea->preferredWidth = 50;
    ea->flexibleWidth = 1;
    auto* eb = b->gameObject()->AddComponent<LayoutElement>();
    eb->preferredWidth = 50;
    eb->flexibleWidth = 3;
    LayoutRebuilder::ForceRebuildLayoutImmediate(row);
    // Preferred widths use 100 of 300. The spare 200 is split 1 to 3, so A gets 50 + 50 and B 50 +
    // 150. Weighting the whole width instead would give 75 and 225.
    EXPECT_EQ(FromTopLeft(row, a), Rect(0, 0, 100, 100));
    EXPECT_EQ(FromTopLeft(row, b), Rect(100, 0, 200, 100));
}

TEST_F(LayoutGroups, ShouldFillAGridFromItsStartCorner)
{
    RectTransform* grid = Element("Grid", root(), {0, 0}, {330, 400});
    auto* g = grid->gameObject()->AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 10};
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 5; ++i)
        cells.push_back(Element("Cell" + std::to_string(i), grid, {0, 0}, {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Three cells need 3 * 100 + 2 * 10 = 320, and a fourth would need 430. Five cells in three
    // columns make two rows.
    EXPECT_EQ(g->GridSize(5), Vec2i(3, 2)) << "three 100-wide cells with 10 gaps fit in 330";
    EXPECT_EQ(FromTopLeft(grid, cells[0]), Rect(0, 0, 100, 50));
    EXPECT_EQ(FromTopLeft(grid, cells[2]), Rect(220, 0, 100, 50));
    EXPECT_EQ(FromTopLeft(grid, cells[3]), Rect(0, 60, 100, 50));

    g->startCorner = GridCorner::UpperRight;
    g->constraint = GridConstraint::FixedColumnCount;
    g->constraintCount = 2;
    LayoutRebuilder::ForceRebuildLayoutImmediate(grid);
    // Two columns form a block 210 wide that still sits at the grid's left edge; only the filling
    // order inside it is mirrored. The first cell therefore starts at 110, not at 330 - 100 = 230.
    EXPECT_EQ(FromTopLeft(grid, cells[0]), Rect(110, 0, 100, 50));
    // The fifth cell opens the third row, again in the right column, at 2 * (50 + 10) = 120.
    EXPECT_EQ(FromTopLeft(grid, cells[4]), Rect(110, 120, 100, 50));
}

TEST_F(LayoutGroups, ShouldGrowScrollContentWithItsChildren)
{
    // Starts with no height, so all the height measured later comes from the fitter.
    RectTransform* content = Element("Content", root(), {0, 0}, {400, 0});
    content->SetAnchors({0.5f, 1}, {0.5f, 1});
    // Pinned by its top edge, the content grows downwards and its first row stays put.
    content->SetPivot({0.5f, 1});
    auto* group = content->gameObject()->AddComponent<VerticalLayoutGroup>();
    group->spacing = 10;
    group->childForceExpandHeight = false;
    auto* fitter = content->gameObject()->AddComponent<ContentSizeFitter>();
    fitter->verticalFit = FitMode::PreferredSize;
    for (int i = 0; i < 4; ++i)
        Element("Row" + std::to_string(i), content, {0, 0}, {400, 100});
    Frame(); // layout runs by itself once a frame
    EXPECT_FLOAT_EQ(content->rect().height, 4 * 100 + 3 * 10);
    // Removed at once, because the rebuild on the next line must no longer count it.
    Object::DestroyImmediate(content->GetChild(0)->gameObject());
    LayoutRebuilder::ForceRebuildLayoutImmediate(content);
    // One row and one gap fewer, 320: the fitter shrinks the content as well as growing it.
    EXPECT_FLOAT_EQ(content->rect().height, 3 * 100 + 2 * 10);
}
