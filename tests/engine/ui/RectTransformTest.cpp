// Rect-transform layout: anchors, pivot, stretching, parent resizes, the canvas scaler, the safe
// area, world-to-canvas placement, re-parenting and hit-testing of turned or flattened elements.
#include "UiFixture.h"

#include "engine/core/LaunchOptions.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"

#include <cmath>

using namespace UiTest;

namespace
{
// Compares position and size separately, each within 0.001 pixel, so float rounding in the layout
// passes. The checks are non-fatal: a wrong rectangle reports each field that differs, labelled
// with `what`, and the test goes on.
void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what)
{
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

struct PlacementCase
{
    const char* name;
    // Anchors and pivot are fractions, of the parent and of the element itself. Position and size
    // delta are in canvas units, which equal pixels here because the fixture's screen gives scale
    // factor 1. The table below fills these by position, so their order matters.
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Rect expected; // on the 1080 x 1920 screen [px]
};
} // namespace

class RectTransformLayout : public UiFixture
{
};

// The expected rectangles follow one rule. Size is the anchor span times the parent size plus the
// size delta; the pivot point lies at the anchor point plus the anchored position; the lower-left
// corner is the pivot point minus pivot times size. For "top bar" the width is 1 * 1080 + 0 and
// the height 0 * 1920 + 200, and with the pivot on the top edge at 1920 the bar starts at y =
// 1720.
TEST_F(RectTransformLayout, ShouldPlaceRectanglesByAnchorsPivotAndSize)
{
    // Y grows upwards, so a top pivot hangs the element below its anchor: "pivot top-left at the
    // centre" gives 960 - 50 = 910. In "bottom stretch offset up" the width is 1080 - 100 = 980,
    // centred on 540, hence x = 50.
    const PlacementCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {490, 935, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {970, 1850, 100, 50}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1040, 1880}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 200}, {0, 1720, 1080, 200}},
        {"pivot top-left at the centre",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {0, 0},
         {100, 50},
         {540, 910, 100, 50}},
        {"bottom stretch offset up", {0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {-100, 80}, {50, 30, 980, 80}},
    };
    for (const PlacementCase& c : cases)
    {
        GameObject* go = GameObject::Create(c.name, root());
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        ExpectRect(rt->ScreenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.name);
        // Compared exactly, unlike the rectangle: reading the anchored position back must return
        // the value written, not one recomputed from the final placement.
        EXPECT_EQ(rt->anchoredPosition(), c.anchoredPosition) << c.name;
    }
}

// Both children are laid out while the panel is 400 x 300, and nothing is set on them afterwards.
// The later checks therefore pass only if a change to the parent reaches its children, and no
// frame is run in between.
TEST_F(RectTransformLayout, ShouldKeepAnchoredPlacementWhenTheParentResizes)
{
    RectTransform* panel = Element("Panel", root(), {0, 0}, {400, 300});
    GameObject* go = GameObject::Create("Close", panel);
    auto* close = go->AddComponent<RectTransform>();
    close->SetAnchors({1, 1}, {1, 1});
    close->SetPivot({1, 1});
    close->SetSizeDelta({40, 40});
    close->SetAnchoredPosition({-5, -5});
    RectTransform* fill = Element("Fill", panel, {0, 0}, {0, 0});
    // Widening the anchors turns the fixed-size element into a stretched one; its size delta then
    // means margins, 10 units on each side for -20.
    fill->SetAnchors({0, 0}, {1, 1});
    fill->SetSizeDelta({-20, -20});

    panel->SetSizeDelta({600, 500});
    // The panel grew around its centre (540, 960): its corner is now at (840, 1210).
    ExpectRect(close->ScreenRect(), 840 - 5 - 40, 1210 - 5 - 40, 40, 40, "corner button follows the corner");
    EXPECT_EQ(close->anchoredPosition(), Vec2(-5, -5));
    // The panel now spans 240 to 840 and 710 to 1210. Ten units off each side leave 580 x 480
    // starting at (250, 720).
    ExpectRect(fill->ScreenRect(), 250, 720, 580, 480, "stretched child follows both edges");

    // The anchored position stays (0, 0), so the panel's lower-left corner, no longer its middle,
    // lands on the canvas centre (540, 960). With its margin of 10 the fill then starts at (550,
    // 970).
    panel->SetPivot({0, 0}); // the panel's rectangle moves; children move with it
    ExpectRect(fill->ScreenRect(), 550, 970, 580, 480, "children follow a pivot change");
}

// Placement also has to work backwards: a world position written through the base transform must
// be turned into an anchored position, or the next layout would have two conflicting sources.
TEST_F(RectTransformLayout, ShouldAdoptPositionsWrittenThroughTheTransform)
{
    RectTransform* rt = Element("Moved", root(), {0, 0}, {100, 100});
    rt->SetPosition(Vec3(100, 200, 0)); // world = screen pixels on an overlay canvas
    // The anchor point is the canvas centre (540, 960), so the pivot at (100, 200) reads back as
    // (-440, -760).
    EXPECT_EQ(rt->anchoredPosition(), Vec2(100 - 540, 200 - 960));
    ExpectRect(rt->ScreenRect(), 50, 150, 100, 100, "moved by world position");
}

// The scale is the geometric mean of the width and height ratios to 1080 x 1920, that is sqrt(w /
// 1080 * h / 1920). For 1440 x 2560 both ratios are 4/3, and so is the mean.
TEST_F(RectTransformLayout, ShouldScaleTheCanvasToTheReferenceResolutionWithLogarithmicMatch)
{
    struct ScaleCase
    {
        Vec2i screen;
        float scale;
    };
    const ScaleCase cases[] = {
        {{1080, 1920}, 1.0f},
        {{540, 960}, 0.5f},
        {{1440, 2560}, 4.0f / 3.0f},
        {{1080, 2400}, std::sqrt(1.25f)},           // taller phone: half-way in log space
        {{1920, 1080}, 1.0f},                       // 16/9 wider and 9/16 shorter cancel out
        {{720, 1920}, std::sqrt(720.0f / 1080.0f)}, // narrower only
    };
    for (const ScaleCase& c : cases)
    {
        Screen::SetSizeOverride(c.screen);
        // The frame gives the canvas a world step between the new screen size and the checks.
        Frame();
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.screen.x << "x" << c.screen.y;
        ExpectRect(root()->ScreenRect(), 0, 0, static_cast<float>(c.screen.x), static_cast<float>(c.screen.y),
                   "canvas covers the screen");
    }
}

// The element is built at scale 1 and not touched again, so the screen change alone must move and
// shrink it.
TEST_F(RectTransformLayout, ShouldKeepCornerElementsInTheirCornersOnAnotherScreen)
{
    GameObject* go = GameObject::Create("Coins", root());
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({200, 100});
    rt->SetAnchoredPosition({-20, -20});
    Screen::SetSizeOverride({540, 960});
    Frame();
    // Half the screen, half the scale: the offsets and size halve too.
    ExpectRect(rt->ScreenRect(), 540 - 10 - 100, 960 - 10 - 50, 100, 50, "top-right corner on 540 x 960");
}

// Safe area rectangles are in screen pixels while anchors are fractions of the parent, so the test
// converts one to the other and expects the same pixels back at two scale factors.
TEST_F(RectTransformLayout, ShouldFitAnElementToTheSafeArea)
{
    struct SafeCase
    {
        Vec2i screen;
        Rect safe;
    };
    const SafeCase cases[] = {
        {{1080, 1920}, {0, 90, 1080, 1760}}, // notch on top, home bar below
        {{540, 960}, {20, 0, 500, 900}},     // rounded corners on the sides
    };
    for (const SafeCase& c : cases)
    {
        Screen::SetSizeOverride(c.screen);
        SafeArea::Set(c.safe);
        Frame();
        const Rect r = SafeArea::Get();
        const Vec2 screen(c.screen);
        GameObject* go = GameObject::Create("SafeArea", root());
        auto* area = go->AddComponent<RectTransform>();
        area->SetSizeDelta({0, 0});
        // With a zero size delta the anchors alone define the rectangle. For the first case they
        // run from y = 90 / 1920 to 1850 / 1920, which maps back to 90 and a height of 1760. This
        // works because the root covers exactly the screen.
        area->SetAnchors(r.min() / screen, r.max() / screen);
        ExpectRect(area->ScreenRect(), c.safe.x, c.safe.y, c.safe.width, c.safe.height, "safe area element");

        // A bar at the top of the safe area stays below the notch.
        GameObject* barGo = GameObject::Create("TopBar", area);
        auto* bar = barGo->AddComponent<RectTransform>();
        bar->SetAnchors({0, 1}, {1, 1});
        bar->SetPivot({0.5f, 1});
        bar->SetSizeDelta({0, 100});
        // The bar is 100 canvas units high, not 100 pixels. On 540 x 960 the factor is 0.5, so it
        // is 50 pixels high and starts at 0 + 900 - 50 = 850.
        const float s = canvas->scaleFactor();
        ExpectRect(bar->ScreenRect(), c.safe.x, c.safe.y + c.safe.height - 100 * s, c.safe.width, 100 * s,
                   "top bar");
        Object::DestroyImmediate(go);
    }
    // The screen override of the last case is still in force, which is why the unset safe area is
    // 540 x 960 and not the fixture's size.
    SafeArea::Clear();
    ExpectRect(SafeArea::Get(), 0, 0, 540, 960, "the whole screen when unset");
}

// A malformed option must not leave a partial rectangle behind: the result falls back to the whole
// screen and an error is logged. A rectangle that is well formed but too large is valid and only
// gets clipped, as -20 to 1180 becomes 0 to 1080.
TEST_F(RectTransformLayout, ShouldTakeTheSafeAreaFromTheLaunchOptionWithinTheScreen)
{
    struct Case
    {
        const char* text;
        Rect expected; // on 1080 x 1920
        bool valid;
    };
    const Case cases[] = {
        {"0,90,1080,1760", {0, 90, 1080, 1760}, true},
        {"-20,0,1200,1920", {0, 0, 1080, 1920}, true}, // clipped to the screen
        {"10.5,0,1000,1900", {10.5f, 0, 1000, 1900}, true},
        {"0,0,1080", {0, 0, 1080, 1920}, false},
        {"0,0,-5,100", {0, 0, 1080, 1920}, false},
        {"0,0,100,100,7", {0, 0, 1080, 1920}, false},
        {"a,b,c,d", {0, 0, 1080, 1920}, false},
    };
    for (const Case& c : cases)
    {
        Rect parsed;
        // Only the verdict is compared here; the resulting rectangle is checked through Get below.
        EXPECT_EQ(SafeArea::Parse(c.text, parsed), c.valid) << c.text;
        LaunchOptions::Set("safe-area", c.text);
        // Cleared after Parse and before Get, so the log check below sees neither an earlier
        // case's error nor one from the direct Parse call. The error has to come from Get reading
        // the option.
        Log::ClearCapture();
        const Rect r = SafeArea::Get();
        ExpectRect(r, c.expected.x, c.expected.y, c.expected.width, c.expected.height, c.text);
        EXPECT_EQ(Log::Contains("safe-area", LogLevel::Error), !c.valid) << c.text;
    }
}

// The camera keeps its default pose, which the cases show to look along +Z from the origin: (0, 0,
// 10) falls on the view centre. The marker's anchors are centred too, so that point gives anchored
// position (0, 0).
TEST_F(RectTransformLayout, ShouldPlaceAnElementOverAWorldPoint)
{
    GameObject* camGo = GameObject::Create("Camera");
    auto* cam = camGo->AddComponent<Camera>();
    RectTransform* marker = Element("HealthBar", root(), {0, 0}, {100, 20});
    Vec2 ap;
    ASSERT_TRUE(CanvasUtility::WorldToAnchoredPosition(cam, Vec3(0, 0, 10), marker, ap));
    EXPECT_NEAR(ap.x, 0.0f, 1e-3f);
    EXPECT_NEAR(ap.y, 0.0f, 1e-3f);
    // Only the sign is checked, since the distance in canvas units depends on the camera's
    // projection.
    ASSERT_TRUE(CanvasUtility::WorldToAnchoredPosition(cam, Vec3(1, 0, 10), marker, ap));
    EXPECT_GT(ap.x, 0.0f) << "right of the view centre";
    EXPECT_FALSE(CanvasUtility::WorldToAnchoredPosition(cam, Vec3(0, 0, -10), marker, ap))
        << "behind the camera";
}

// The conversion must undo the canvas scale, the holder's own scale and an anchor away from the
// parent's centre. The holder's centre is at (270 + 50, 480 - 100) = (320, 380) and it covers 300
// * 0.5 * 2 = 300 pixels, so its lower-left corner is (170, 230). The point (123, 456) is then
// anchored position (-47, 226), the two scales cancelling to 1.
TEST_F(RectTransformLayout, ShouldPlaceAnElementOnAScreenPointUnderScaledParents)
{
    Screen::SetSizeOverride({540, 960});
    Frame();
    RectTransform* holder = Element("Holder", root(), {100, -200}, {300, 300});
    holder->SetLocalScale(Vec3(2, 2, 1));
    RectTransform* marker = Element("Marker", holder, {0, 0}, {10, 10});
    marker->SetAnchors({0, 0}, {0, 0});
    Vec2 ap;
    ASSERT_TRUE(CanvasUtility::ScreenPointToAnchoredPosition(marker, {123, 456}, ap));
    marker->SetAnchoredPosition(ap);
    // The result is checked by a round trip: on an overlay canvas the world position of the pivot
    // is its screen pixel, so it must match the point asked for.
    const Vec3 pivot = marker->position();
    EXPECT_NEAR(pivot.x, 123, 1e-3f);
    EXPECT_NEAR(pivot.y, 456, 1e-3f);
}

// The flag of SetParent picks what survives: true keeps the place on screen and recomputes the
// anchored position, false keeps the anchored position and lets the element move.
TEST_F(RectTransformLayout, ShouldKeepWorldOrAnchoredPlacementWhenReparented)
{
    RectTransform* a = Element("A", root(), {-200, 0}, {300, 300});
    RectTransform* b = Element("B", root(), {200, 0}, {300, 300});
    RectTransform* child = Element("Child", a, {10, 20}, {50, 50});
    const Rect before = child->ScreenRect();

    child->SetParent(b, true);
    ExpectRect(child->ScreenRect(), before.x, before.y, before.width, before.height, "world pose kept");
    // B's centre lies 400 to the right of A's, so the same screen place is 400 further left when
    // measured from B.
    EXPECT_EQ(child->anchoredPosition(), Vec2(10 - 400, 20));

    // The position of (-390, 20) is now taken from A's centre at x = 340. The child's centre lands
    // at -50 and its left edge at -75, outside the screen, which is fine for layout.
    child->SetParent(a, false);
    EXPECT_EQ(child->anchoredPosition(), Vec2(10 - 400, 20)) << "anchored placement kept";
    ExpectRect(child->ScreenRect(), 540 - 200 + 10 - 400 - 25, 960 + 20 - 25, 50, 50,
               "placed in the new parent");
}

TEST_F(RectTransformLayout, ShouldHitTestTurnedAndFlattenedElements)
{
    RectTransform* bar = Element("Bar", root(), {0, 0}, {200, 40});
    const Vec2 centre(540, 960);
    // A zero depth scale makes the full 3D matrix singular, so a hit test relying on its inverse
    // would fail although the element is plainly visible. The bar reaches 100 to each side and 20
    // up and down, hence the hit at 90 and the miss at 30.
    bar->SetLocalScale(Vec3(1, 1, 0)); // a window animation's end scale has depth 0
    EXPECT_TRUE(bar->ContainsScreenPoint(centre + Vec2(90, 0)));
    EXPECT_FALSE(bar->ContainsScreenPoint(centre + Vec2(0, 30)));

    // Turned by 90 degrees the bar is 40 wide and 200 high, so the long direction is now vertical.
    // The depth scale is still 0 here.
    bar->SetLocalEulerAngles(Vec3(0, 0, 90));
    EXPECT_TRUE(bar->ContainsScreenPoint(centre + Vec2(0, 90)));
    EXPECT_FALSE(bar->ContainsScreenPoint(centre + Vec2(90, 0)));

    bar->SetLocalScale(Vec3(0, 1, 1)); // collapsed to a line: nothing to hit
    EXPECT_FALSE(bar->ContainsScreenPoint(centre));
}

// The Hud stretches over the whole canvas, so the label's numbers can be read as if it were placed
// directly on the screen.
TEST_F(RectTransformLayout, ShouldReadPlacementFromATemplate)
{
    const nlohmann::json j = {{"name", "Hud"},
                              {"components",
                               {{{"type", "RectTransform"},
                                 {"m_anchorMin", {0, 0}},
                                 {"m_anchorMax", {1, 1}},
                                 {"m_sizeDelta", {0, 0}}}}},
                              {"children",
                               {{{"name", "Label"},
                                 {"components",
                                  {{{"type", "RectTransform"},
                                    {"m_anchorMin", {0, 1}},
                                    {"m_anchorMax", {0, 1}},
                                    {"m_pivot", {0, 1}},
                                    {"m_anchoredPosition", {30, -40}},
                                    {"m_sizeDelta", {300, 60}}},
                                   {{"type", "Text"},
                                    {"m_text", "Level 3"},
                                    {"m_fontSize", 48},
                                    {"m_alignment", "MiddleLeft"}}}}}}}};
    auto t = Template::FromJson(j, "inline:Hud");
    GameObject* hud = Instantiate(*t, root());
    ASSERT_NE(hud, nullptr);
    // The cast gives null both when no child has that name and when the child's transform is not a
    // RectTransform; the assertion below stops the test in either case.
    auto* label = dynamic_cast<RectTransform*>(hud->transform()->Find("Label"));
    ASSERT_NE(label, nullptr);
    // Anchor and pivot are both top-left, so y is 1920 - 40 for the top edge, less the height of
    // 60.
    ExpectRect(label->ScreenRect(), 30, 1920 - 40 - 60, 300, 60, "label from the template");
}

TEST_F(RectTransformLayout, ShouldTakeAnchoredPositionZeroWhenATemplateLeavesItOut)
{
    // A top-pivoted bar with a stretched label: the label must cover the bar, wherever the
    // bar's pivot puts the anchor point.
    const nlohmann::json j = {
        {"name", "Bar"},
        {"components",
         {{{"type", "RectTransform"},
           {"m_anchorMin", {0.5, 1}},
           {"m_anchorMax", {0.5, 1}},
           {"m_pivot", {0.5, 1}},
           {"m_anchoredPosition", {0, -60}},
           {"m_sizeDelta", {900, 200}}}}},
        {"children",
         {{{"name", "Label"},
           {"components",
            {{{"type", "RectTransform"},
              {"m_anchorMin", {0, 0}},
              {"m_anchorMax", {1, 1}},
              {"m_sizeDelta", {-40, 0}}}}}},
          {{"name", "Dot"}, {"components", {{{"type", "RectTransform"}, {"m_sizeDelta", {10, 10}}}}}}}}};
    auto t = Template::FromJson(j, "inline:Bar");
    GameObject* bar = Instantiate(*t, root());
    ASSERT_NE(bar, nullptr);
    auto* label = dynamic_cast<RectTransform*>(bar->transform()->Find("Label"));
    auto* dot = dynamic_cast<RectTransform*>(bar->transform()->Find("Dot"));
    // The bar spans x 90 to 990 and y 1660 to 1860, with its pivot on the top edge. If the missing
    // field were read as local position zero, the label's centre would sit on that pivot, 100
    // pixels too high.
    ExpectRect(label->ScreenRect(), 90 + 20, 1920 - 60 - 200, 860, 200, "stretched label inside the bar");
    // The dot leaves out its anchors and pivot as well, and the centred defaults put it on the
    // bar's middle at (540, 1760).
    ExpectRect(dot->ScreenRect(), 540 - 5, 1920 - 60 - 100 - 5, 10, 10, "centred dot");
    EXPECT_EQ(dot->anchoredPosition(), Vec2(0, 0));

    GameObject* made = GameObject::Create("Made", root());
    auto* rt = made->AddComponent<RectTransform>();
    EXPECT_EQ(rt->anchoredPosition(), Vec2(0, 0)) << "a rectangle made in code starts on its anchor point";
    EXPECT_EQ(Vec2(rt->ScreenRect().center()), Vec2(540, 960));
}

// Pivot and anchors are moved off their centred defaults first, so a copy that dropped one of them
// would end up with a different rectangle.
TEST_F(RectTransformLayout, ShouldCopyALiveTreeWithItsPlacement)
{
    RectTransform* panel = Element("Panel", root(), {100, 200}, {400, 300});
    panel->SetPivot({0, 1});
    RectTransform* corner = Element("Corner", panel, {-10, -10}, {50, 50});
    corner->SetAnchors({1, 0}, {1, 0});
    GameObject* copy = Instantiate(panel->gameObject(), root());
    ASSERT_NE(copy, nullptr);
    auto* copyPanel = dynamic_cast<RectTransform*>(copy->transform());
    auto* copyCorner = dynamic_cast<RectTransform*>(copy->transform()->Find("Corner"));
    ASSERT_NE(copyPanel, nullptr);
    ASSERT_NE(copyCorner, nullptr);
    // Exact comparison is possible because the copy hangs under the same root with the same
    // values, so both rectangles come out of the same arithmetic.
    EXPECT_EQ(copyPanel->ScreenRect(), panel->ScreenRect());
    EXPECT_EQ(copyCorner->ScreenRect(), corner->ScreenRect());
    EXPECT_EQ(copyCorner->anchoredPosition(), Vec2(-10, -10));
}
