// Scroll rect edges: an elastic view resists a drag past its edge and springs back after release;
// a clamped one never leaves its edges; content smaller than the view stays put.
#include "UiFixture.h"

#include "engine/ui/ScrollRect.h"

using namespace UiTest;

class ScrollEdges : public UiFixture
{
protected:
    // A 600 x 800 view with 600 x `contentHeight` content hanging from its top edge.
    ScrollRect* MakeList(float contentHeight, ScrollMovementType type)
    {
        RectTransform* view = Panel("View", root(), {0, 0}, {600, 800});
        auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->horizontal = false;
        scroll->movementType = type;
        content = Element("Content", view, {0, 0}, {600, contentHeight});
        content->SetAnchors({0.5f, 1}, {0.5f, 1});
        content->SetPivot({0.5f, 1});
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        return scroll;
    }
    void Drag(Vec2 from, Vec2 to, int steps)
    {
        Frame({Down(from)});
        for (int i = 1; i <= steps; ++i)
            Frame({Move(from + (to - from) * (float(i) / float(steps)))});
        Frame({Up(to)});
    }
    RectTransform* content = nullptr;
    const Vec2 centre{540, 960};
};

TEST_F(ScrollEdges, ShouldResistPastTheEdgeAndSpringBack)
{
    ScrollRect* scroll = MakeList(2000, ScrollMovementType::Elastic);
    Frame({Down(centre)});
    Frame({Move(centre + Vec2(0, -300))}); // pulling the top of the content down, past the edge
    const float pulled = content->anchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -300.0f) << "rubber band: the content lags the finger";
    Frame({Up(centre + Vec2(0, -300))});
    EXPECT_FALSE(scroll->IsDragging());
    Time::SetTimeScale(0.0f); // the spring runs on unscaled time
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 0.0f, 1.0f) << "back at the top edge";
    Time::SetTimeScale(1.0f);
}

TEST_F(ScrollEdges, ShouldNeverLeaveTheEdgesWhenClamped)
{
    MakeList(2000, ScrollMovementType::Clamped);
    Drag(centre, centre + Vec2(0, -300), 5);
    EXPECT_EQ(content->anchoredPosition().y, 0.0f);
    Drag(centre, centre + Vec2(0, 3000), 10); // far past the bottom
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NEAR(content->anchoredPosition().y, 2000.0f - 800.0f, 1e-3f);
}

TEST_F(ScrollEdges, ShouldKeepShortContentAtItsPlace)
{
    ScrollRect* scroll = MakeList(300, ScrollMovementType::Clamped);
    Drag(centre, centre + Vec2(0, 200), 4);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(content->anchoredPosition().y, 0.0f);
    scroll->SetVerticalNormalizedPosition(0.0f); // nothing to scroll to
    EXPECT_EQ(content->anchoredPosition().y, 0.0f);
}
