// What the canvas hands the renderer: triangles in screen pixels, back to front, with colours,
// tints and group alpha multiplied in, clipped by masks; and the shapes of image fills.
#include "UiFixture.h"

#include "engine/core/Assets.h"
#include "engine/render/Texture.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <functional>

using namespace UiTest;

namespace
{
// Builds small trees of panels and checks the vertices and batches they turn into. Most tests
// arrange elements under root, then call Build, which asks CanvasSystem for a fresh UiDrawList,
// and compare bounds, colours and batches in screen pixels. The slice and fill tests call
// PopulateMesh on the image itself, so their coordinates are canvas units around the pivot, with y
// up. Area and BoundsOf reduce a triangle list to a size and a box, so those checks don't depend
// on how a shape was cut into triangles.
float Area(const std::vector<UiVertex>& v)
{
    float a = 0.0f;
    // Testing i + 2 against the size, rather than i against size - 2, keeps an empty list from
    // wrapping the unsigned count.
    for (size_t i = 0; i + 2 < v.size(); i += 3)
    {
        const Vec2 p = v[i].position, q = v[i + 1].position, r = v[i + 2].position;
        // The absolute value makes winding irrelevant, but it also counts overlapping triangles
        // twice, which the shrunken slice check relies on. For (0,0), (100,0), (100,100) it gives
        // |100 * 100 - 100 * 0| / 2 = 5000.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) * 0.5f;
    }
    return a;
}

Rect BoundsOf(const std::vector<UiVertex>& v)
{
    // The box starts inside out so that the first vertex sets both corners. An empty list leaves
    // it that way, so the result means something only when there are vertices.
    Vec2 mn(1e30f), mx(-1e30f);
    for (const UiVertex& u : v)
    {
        mn = glm::min(mn, u.position);
        mx = glm::max(mx, u.position);
    }
    return Rect::MinMax(mn, mx);
}
} // namespace

class CanvasDraw : public UiFixture
{
protected:
    // Steps no frame, so a test sees the tree as it stands after its latest changes, including
    // ones made since the last Frame().
    UiDrawList Build()
    {
        UiDrawList list;
        CanvasSystem::Get()->BuildDrawList(list);
        return list;
    }
};

TEST_F(CanvasDraw, ShouldEmitImagesInScreenPixelsBackToFront)
{
    Screen::SetSizeOverride({540, 960}); // scale 0.5
    Frame();
    RectTransform* a = Panel("A", root(), {0, 0}, {400, 200});
    // B is a child of A, so it is drawn after A and its offset counts from A's centre.
    RectTransform* b = Panel("B", a, {100, 0}, {100, 100});
    a->gameObject()->GetComponent<Image>()->SetColor(Color(1, 0, 0, 1));
    b->gameObject()->GetComponent<Image>()->SetColor(Color(0, 0, 1, 0.5f));
    const UiDrawList list = Build();
    ASSERT_EQ(list.Vertices().size(), 12u);
    // Each plain image is two triangles, six vertices, and a parent's come before its child's.
    const std::vector<UiVertex> first(list.Vertices().begin(), list.Vertices().begin() + 6);
    const std::vector<UiVertex> second(list.Vertices().begin() + 6, list.Vertices().end());
    const Rect ra = BoundsOf(first), rb = BoundsOf(second);
    // A is centred on x = 270 and its 400 units become 200 px, so its left edge is at 170.
    EXPECT_NEAR(ra.x, 270 - 100, 1e-3f);
    EXPECT_NEAR(ra.width, 200, 1e-3f);
    // B's offset of 100 units is 50 px and half its width is 25 px, so its left edge is at 295.
    EXPECT_NEAR(rb.x, 270 + 50 - 25, 1e-3f);
    EXPECT_EQ(first[0].color, Color(1, 0, 0, 1));
    EXPECT_EQ(second[0].color, Color(0, 0, 1, 0.5f));
    // Colour travels in the vertices, so red and half-transparent blue need not split the batch.
    EXPECT_EQ(list.Batches().size(), 1u) << "untextured neighbours share one draw";
}

TEST_F(CanvasDraw, ShouldDrawAMovedElementAtItsAnchoredPlace)
{
    RectTransform* left = Element("Left", root(), {-300, 0}, {200, 200});
    RectTransform* right = Element("Right", root(), {300, 0}, {200, 200});
    right->SetPivot({0, 0}); // its rectangle now runs from (840, 960) to (1040, 1160)
    RectTransform* icon = Panel("Icon", left, {20, 10}, {100, 100});
    icon->SetParent(right, false); // keeps its anchored position: (20, 10) from Right's centre
    const UiDrawList list = Build();
    ASSERT_EQ(list.Vertices().size(), 6u);
    // The anchor is Right's centre, (940, 1060), not its pivot at (840, 960). Adding (20, 10) and
    // taking off half of 100 gives (910, 1020); measuring from the pivot would give (810, 920).
    EXPECT_EQ(BoundsOf(list.Vertices()), Rect(840 + 100 + 20 - 50, 960 + 100 + 10 - 50, 100, 100));
}

TEST_F(CanvasDraw, ShouldMultiplyGroupAlphaAndSkipWhatIsHidden)
{
    RectTransform* window = Element("Window", root(), {0, 0}, {600, 600});
    auto* group = window->gameObject()->AddComponent<CanvasGroup>();
    group->SetAlpha(0.5f);
    RectTransform* img = Panel("Img", window, {0, 0}, {100, 100});
    img->gameObject()->GetComponent<Image>()->SetColor(Color(1, 1, 1, 0.8f));
    auto list = Build();
    ASSERT_EQ(list.Vertices().size(), 6u);
    // Image alpha times group alpha: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(list.Vertices()[0].color.a, 0.4f, 1e-6f);

    group->SetAlpha(0.0f);
    EXPECT_TRUE(Build().Empty()) << "fully transparent: nothing drawn";
    // Each hidden state is undone before the next is tried, so every empty list has a single
    // cause.
    group->SetAlpha(1.0f);
    img->gameObject()->SetActive(false);
    EXPECT_TRUE(Build().Empty());
    img->gameObject()->SetActive(true);
    img->SetAnchoredPosition({5000, 0}); // off the screen
    EXPECT_TRUE(Build().Empty());
}

TEST_F(CanvasDraw, ShouldClipToRectMasksAndCullWhatIsOutside)
{
    RectTransform* view = Element("View", root(), {0, 0}, {200, 200});
    view->gameObject()->AddComponent<RectMask>();
    // Spans y 935 to 1085 while the mask ends at 1060, so it is partly visible and has to be kept
    // and clipped.
    Panel("Inside", view, {0, 50}, {100, 150});
    Panel("Outside", view, {0, 500}, {100, 100});
    const UiDrawList list = Build();
    ASSERT_EQ(list.Batches().size(), 1u);
    const auto& batch = list.Batches()[0];
    EXPECT_TRUE(batch.clipped);
    // The clip rectangle holds minimum and maximum corners, not a size: 540 and 960, each minus
    // and plus 100.
    EXPECT_EQ(batch.clipRect, Vec4(440, 860, 640, 1060));
    EXPECT_EQ(batch.vertexCount, 6u) << "the element past the mask is culled";
}

TEST_F(CanvasDraw, ShouldDrawAndHitWhatAChangeBringsIntoAMaskAfterItWasCulled)
{
    // A row below a 200 x 200 mask, its icon culled with it; each change brings the icon (or
    // a new one) into view after a frame that measured the row as outside.
    struct Scene
    {
        RectTransform *view, *content, *row, *icon;
    };
    const struct
    {
        const char* what;
        std::function<RectTransform*(const Scene&)> change; // returns what must show
    } cases[] = {
        {"content scrolled",
         [](const Scene& s)
         {
             // The row sits 500 above the content's centre, so moving its grandparent down by 500
             // brings it to the middle of the mask although neither row nor icon was touched.
             s.content->SetAnchoredPosition({0, -500});
             return s.icon;
         }},
        {"row moved",
         [](const Scene& s)
         {
             s.row->SetAnchoredPosition({0, 0});
             return s.icon;
         }},
        {"icon moved",
         [](const Scene& s)
         {
             // Only the icon comes into view; the row stays outside. Culling a parent must
             // therefore not rule out its children.
             s.icon->SetAnchoredPosition({0, -500});
             return s.icon;
         }},
        {"icon re-parented",
         [](const Scene& s)
         {
             // The icon keeps its anchored position of (0, 0), now counted from the content's
             // centre, which is the mask's centre.
             s.icon->SetParent(s.content, false);
             return s.icon;
         }},
        {"content scaled",
         [](const Scene& s)
         {
             // The row's centre moves from 500 to 50 and its height shrinks to 10, so it spans 45
             // to 55, inside the mask's upper limit of 100.
             s.content->SetLocalScale({0.1f, 0.1f, 1});
             return s.icon;
         }},
        {"row grown, icon stretched with it",
         [this](const Scene& s)
         {
             // Stretched anchors with a zero size delta make the icon exactly as large as the row,
             // so a later change to the row alone resizes it.
             s.icon->SetAnchors({0, 0}, {1, 1});
             s.icon->SetSizeDelta({0, 0});
             EXPECT_TRUE(Build().Empty()); // measured again, still outside
             // Growing around its centre at 500, the row now reaches from 0 to 1000 and overlaps
             // the mask's upper half.
             s.row->SetSizeDelta({100, 1000});
             return s.icon;
         }},
        {"icon added",
         [this](const Scene& s) {
             // The old icon stays culled, so the six vertices counted below are the new panel's.
             return Panel("New", s.row, {0, -500}, {50, 50});
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene s;
        s.view = Element("View", root(), {0, 0}, {200, 200});
        s.view->gameObject()->AddComponent<RectMask>();
        s.content = Element("Content", s.view, {0, 0}, {200, 200});
        s.row = Element("Row", s.content, {0, 500}, {100, 100});
        s.icon = Panel("Icon", s.row, {0, 0}, {50, 50});
        EXPECT_TRUE(Build().Empty());
        EXPECT_EQ(EventSystem::Get()->RaycastTop({540, 960}), nullptr);
        RectTransform* shown = c.change(s);
        const UiDrawList list = Build();
        EXPECT_EQ(list.Vertices().size(), 6u);
        const Rect a = shown->ScreenRect(), b = s.view->ScreenRect();
        // The middle of the overlap between element and mask, as the element's own centre may be
        // clipped away. The grown icon spans y 960 to 1960 and the mask ends at 1060, so the ray
        // goes to y = 1010 rather than 1460.
        const Vec2 seen = (glm::max(a.min(), b.min()) + glm::min(a.max(), b.max())) * 0.5f;
        EXPECT_EQ(EventSystem::Get()->RaycastTop(seen), shown->gameObject());
        // The frame lets this scene go before the next case builds another View in the same place.
        Object::Destroy(s.view->gameObject());
        Frame();
    }
}

TEST_F(CanvasDraw, ShouldKeepSliceBordersAndShowTargetTextures)
{
    // A 64 px rounded-rectangle sprite with 16 px borders stretched over 300 x 100.
    nlohmann::json spec = {{"shape", "RoundedRect"}, {"size", {64, 64}}, {"radius", 16}};
    std::string error;
    auto sprite = Sprite::FromJson(spec, "sprites/Test.json", error);
    ASSERT_NE(sprite, nullptr) << error;
    RectTransform* rt = Panel("Button", root(), {0, 0}, {300, 100});
    auto* image = rt->gameObject()->GetComponent<Image>();
    image->SetSprite(sprite);
    image->SetType(ImageType::Sliced);
    std::vector<UiVertex> v;
    const Texture* tex = nullptr;
    image->PopulateMesh(v, tex, 1.0f);
    EXPECT_EQ(tex, sprite->texture());
    // Three columns by three rows, each cell two triangles.
    ASSERT_EQ(v.size(), 9u * 6u);
    const Rect corner = BoundsOf(std::vector<UiVertex>(v.begin(), v.begin() + 6));
    EXPECT_EQ(corner, Rect(-150, -50, 16, 16)) << "the lower-left corner keeps its size";
    EXPECT_EQ(v[0].uv, Vec2(0, 0));
    // The third vertex is the cell's far corner: a 16 px border of a 64 px sprite ends at 16 / 64
    // = 0.25.
    EXPECT_EQ(v[2].uv, Vec2(0.25f, 0.25f));
    EXPECT_NEAR(Area(v), 300 * 100, 1e-2f);

    rt->SetSizeDelta({20, 20}); // smaller than both borders: they shrink to fit
    v.clear();
    image->PopulateMesh(v, tex, 1.0f);
    // Two borders need 32 units and only 20 are there. Left at 16, the columns would measure 16,
    // -12 and 16, and since Area takes absolute sizes the sum would be 44 * 44 = 1936 instead of
    // 400.
    EXPECT_NEAR(Area(v), 20 * 20, 1e-3f);

    GameObject* go = GameObject::Create("Preview", root());
    go->AddComponent<RectTransform>()->SetSizeDelta({200, 200});
    auto* raw = go->AddComponent<RawImage>();
    auto target = Texture::CreateRenderTarget(32, 32);
    raw->SetTexture(target);
    raw->SetUvRect({0.25f, 0.0f, 0.5f, 1.0f});
    const UiDrawList list = Build();
    ASSERT_FALSE(list.Batches().empty());
    // Preview was added to root after Button, so it is drawn last.
    const auto& last = list.Batches().back();
    EXPECT_EQ(last.texture, target.get()) << "a camera's target texture, as drawn by the renderer";
    // A batch is a range in the list's shared vertex array, starting at firstVertex.
    const UiVertex& first = list.Vertices()[last.firstVertex];
    // The lower-left vertex takes the lower-left of the UV rectangle, with no vertical flip for a
    // render target.
    EXPECT_EQ(first.uv, Vec2(0.25f, 0.0f));
}

struct FillCase
{
    FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float expectedShare; // of the rectangle's area
};

TEST_F(CanvasDraw, ShouldFillTheRightShareOfTheRectangle)
{
    // The share equals the amount here because the radial cases stop at multiples of 45 degrees on
    // a square, where each eighth of a turn covers an eighth of the area. Radial fills go by
    // angle: a tenth of a full turn, 36 degrees, would cover about 3633 of 40000, not 4000.
    const FillCase cases[] = {
        {FillMethod::Horizontal, 0, true, 0.3f, 0.3f},     {FillMethod::Horizontal, 1, true, 0.75f, 0.75f},
        {FillMethod::Vertical, 0, true, 0.5f, 0.5f},       {FillMethod::Radial360, 0, true, 0.25f, 0.25f},
        {FillMethod::Radial360, 2, false, 0.125f, 0.125f}, {FillMethod::Radial360, 1, true, 0.625f, 0.625f},
        {FillMethod::Radial180, 0, true, 0.5f, 0.5f},      {FillMethod::Radial90, 0, true, 0.5f, 0.5f},
        {FillMethod::Radial90, 3, false, 1.0f, 1.0f},      {FillMethod::Radial360, 0, true, 0.0f, 0.0f},
    };
    RectTransform* rt = Panel("Bar", root(), {0, 0}, {200, 200});
    auto* image = rt->gameObject()->GetComponent<Image>();
    image->SetType(ImageType::Filled);
    for (const FillCase& c : cases)
    {
        // Every setting is written for each case, so nothing carries over from the case before.
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillClockwise(c.clockwise);
        image->SetFillAmount(c.amount);
        std::vector<UiVertex> v;
        const Texture* tex = nullptr;
        image->PopulateMesh(v, tex, 1.0f);
        EXPECT_NEAR(Area(v), c.expectedShare * 200 * 200, 1.0f)
            << EnumName(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
}

TEST_F(CanvasDraw, ShouldStartARadialFillAtItsOriginAndTurnTheChosenWay)
{
    RectTransform* rt = Panel("Timer", root(), {0, 0}, {200, 200});
    auto* image = rt->gameObject()->GetComponent<Image>();
    image->SetType(ImageType::Filled);
    image->SetFillMethod(FillMethod::Radial360);
    image->SetFillOrigin(2); // top
    image->SetFillAmount(0.25f);
    std::vector<UiVertex> v;
    const Texture* tex = nullptr;
    image->PopulateMesh(v, tex, 1.0f);
    // Clockwise from the top: the upper-right quarter.
    const Rect b = BoundsOf(v);
    // The pivot is the square's centre, so the upper-right quarter runs from (0, 0) to (100, 100).
    // Fill direction hasn't been set yet, so this also checks that clockwise is the default.
    EXPECT_NEAR(b.x, 0, 1e-3f);
    EXPECT_NEAR(b.y, 0, 1e-3f);
    EXPECT_NEAR(b.width, 100, 1e-3f);
    EXPECT_NEAR(b.height, 100, 1e-3f);
    image->SetFillClockwise(false);
    v.clear();
    image->PopulateMesh(v, tex, 1.0f);
    EXPECT_NEAR(BoundsOf(v).x, -100, 1e-3f) << "counter-clockwise: the upper-left quarter";
}

TEST_F(CanvasDraw, ShouldLayWrappedTextInsideItsBoxAtTheCanvasScale)
{
    const std::string savedRoot = Assets::Root();
    Assets::SetRoot(TOLLBROOK_BINARY_DIR "/assets"); // the build adds the font
    ASSERT_NE(Font::Default(), nullptr);
    Screen::SetSizeOverride({540, 960}); // scale 0.5
    Frame();
    RectTransform* bar = Element("Bar", root(), {0, 300}, {900, 200});
    // With the pivot on its top edge the bar hangs from y = 480 + 150 = 630 px down to 530, which
    // keeps a pivot away from the centre in the label's chain of parents.
    bar->SetPivot({0.5f, 1});
    GameObject* go = GameObject::Create("Label", bar);
    auto* rt = go->AddComponent<RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    // Stretched anchors make this 40 units narrower than the bar: 860 units, or 430 px, from x =
    // 55 to 485.
    rt->SetSizeDelta({-40, 0});
    auto* text = go->AddComponent<Text>();
    text->SetText("A label long enough to wrap onto a second line");
    text->SetFontSize(56);
    text->SetAlignment(TextAlign::MiddleCenter);

    UiDrawList list = Build();
    ASSERT_FALSE(list.Empty());
    const Rect box = rt->ScreenRect();
    const Rect ink = BoundsOf(list.Vertices());
    // One pixel of slack on each side allows for glyph edges that reach just past the layout box.
    EXPECT_GE(ink.x, box.x - 1);
    EXPECT_LE(ink.x + ink.width, box.x + box.width + 1);
    EXPECT_GE(ink.y, box.y - 1);
    EXPECT_LE(ink.y + ink.height, box.y + box.height + 1);
    EXPECT_GT(ink.height, Font::Default()->LineHeight(28)) << "two lines";
    // Half a line of slack, since ink depends on which letters rise or descend and is seldom
    // exactly centred.
    EXPECT_NEAR(ink.center().y, box.center().y, Font::Default()->LineHeight(28) * 0.5f)
        << "centred vertically";
    EXPECT_EQ(list.Batches()[0].texture, Font::Default()->Atlas(28)) << "rasterised at 56 x 0.5 px";

    bar->SetLocalScale(Vec3(0.37f, 0.37f, 1)); // half-way through a pop-in animation
    list = Build();
    ASSERT_FALSE(list.Empty());
    // The animated size would be 28 * 0.37, about 10 px. Staying on the 28 px atlas and scaling
    // the quads avoids rasterising glyphs for every step of an animation.
    EXPECT_EQ(list.Batches()[0].texture, Font::Default()->Atlas(28)) << "no atlas for the animated size";
    // The width should shrink to 0.37 of the earlier one; 0.4 leaves room for rounding.
    EXPECT_LT(BoundsOf(list.Vertices()).width, ink.width * 0.4f);
    Assets::SetRoot(savedRoot);
}
