// Pointer routing: the topmost raycast target wins, events bubble to the nearest handler above
// it, disabled controls get no click, drags that start on a button scroll the view behind it,
// masks and canvas groups decide what can be hit, and each finger is tracked on its own.
#include "UiFixture.h"

#include "engine/core/Registry.h"
#include "engine/core/Template.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

using namespace UiTest;

namespace
{
// Feeds pointer events into the UI a frame at a time and checks which objects hear them. Tests
// place panels on the fixture's canvas, attach probes or real controls, and send Down, Move and Up
// through Frame, or a whole press through Tap. Probes append to this shared list in the order they
// are called, so comparing it checks both who was called and when; tests that tap several times
// clear it in between. Positions are screen pixels, which equal canvas units at the default 1080 x
// 1920 size.
std::vector<std::string> g_events;

// Records every pointer event it hears as "<object>.<event>".
class PointerProbe : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler
{
public:
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begindrag"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("enddrag"); }

private:
    // The object's name goes in front, so one list can show how events for several objects
    // interleave.
    void Note(const char* what) { g_events.push_back(name() + "." + what); }
};

// Only hears clicks.
class ClickProbe : public Behaviour, public IPointerClickHandler
{
public:
    // Without press or release handlers of its own, this shows that a click needs only a click
    // handler.
    void OnPointerClick(PointerEventData&) override { g_events.push_back(name() + ".click"); }
};
// Destroys its own object at once when pressed or released (a window closing itself).
class SelfDestroyer : public Behaviour,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler
{
public:
    // Chooses the moment of destruction, press or release. It is read on each event, so it can be
    // set after the component is added.
    bool onDown = true;
    void OnPointerDown(PointerEventData&) override
    {
        // This deletes the component while its own method is running, so nothing may touch a
        // member after the call.
        if (onDown) Object::DestroyImmediate(gameObject());
    }
    void OnPointerUp(PointerEventData&) override
    {
        if (!onDown) Object::DestroyImmediate(gameObject());
    }
    // Reached only if a click is sent after the destruction; the test expects this entry to stay
    // absent.
    void OnPointerClick(PointerEventData&) override { g_events.push_back("click after destroy"); }
};
} // namespace

class PointerRouting : public UiFixture
{
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // The list outlives each fixture, so entries from an earlier test would otherwise show up
        // here.
        g_events.clear();
    }
    // The middle of the screen, where an element placed at {0, 0} under root is centred.
    const Vec2 centre{540, 960};
};

TEST_F(PointerRouting, ShouldDeliverToTheTopmostTargetOnly)
{
    RectTransform* back = Panel("Back", root(), {0, 0}, {400, 400});
    RectTransform* front = Panel("Front", root(), {100, 0}, {400, 400});
    back->gameObject()->AddComponent<PointerProbe>();
    front->gameObject()->AddComponent<PointerProbe>();

    Tap(centre); // both cover the centre; the later sibling is drawn on top
    EXPECT_EQ(g_events, (std::vector<std::string>{"Front.down", "Front.up", "Front.click"}));

    g_events.clear();
    // Sibling order alone decides who is on top: neither panel moves, yet the same tap now goes to
    // Back.
    front->SetAsFirstSibling();
    Tap(centre);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Back.down", "Back.up", "Back.click"}));

    g_events.clear();
    Tap(centre + Vec2(-250, 0)); // only the back panel is there
    EXPECT_EQ(g_events.front(), "Back.down");
}

TEST_F(PointerRouting, ShouldDrawLaterCanvasesOnTopByTheirSortingOrder)
{
    GameObject* popupCanvas = GameObject::Create("PopupCanvas");
    auto* popup = popupCanvas->AddComponent<Canvas>();
    popup->SetSortingOrder(10);
    Panel("Hud", root(), {0, 0}, {400, 400})->gameObject()->AddComponent<PointerProbe>();
    Panel("Popup", popup->rectTransform(), {0, 0}, {400, 400})->gameObject()->AddComponent<PointerProbe>();
    // Raised above the popup's 10 after both canvases exist, so neither creation order nor the
    // first sorting order can explain the result.
    canvas->SetSortingOrder(20);
    Tap(centre);
    EXPECT_EQ(g_events.front(), "Hud.down");
}

TEST_F(PointerRouting, ShouldBubbleToTheNearestHandlerAbove)
{
    RectTransform* card = Panel("Card", root(), {0, 0}, {400, 400});
    card->gameObject()->AddComponent<ClickProbe>();
    RectTransform* icon = Panel("Icon", card, {0, 0}, {100, 100});
    RectTransform* badge = Panel("Badge", icon, {0, 0}, {50, 50});
    (void)badge;

    Tap(centre); // the badge is hit; neither it nor the icon handles clicks: the card does
    EXPECT_EQ(g_events, (std::vector<std::string>{"Card.click"}));

    g_events.clear();
    icon->gameObject()->AddComponent<ClickProbe>();
    Tap(centre);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Icon.click"})) << "the nearest handler takes it, only it";

    g_events.clear();
    // Only the component is switched off; the icon still sits between badge and card, and the
    // search goes on past it.
    icon->gameObject()->GetComponent<ClickProbe>()->SetEnabled(false);
    Tap(centre);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Card.click"})) << "a disabled handler is passed over";
}

TEST_F(PointerRouting, ShouldClickOnlyWhenReleasedOverThePressedHandler)
{
    Panel("A", root(), {-300, 0}, {200, 200})->gameObject()->AddComponent<ClickProbe>();
    Panel("B", root(), {300, 0}, {200, 200})->gameObject()->AddComponent<ClickProbe>();
    // The pointer travels 600 px, which would otherwise count as a drag, and a drag cancels the
    // click by itself. With the threshold out of reach, only the release over another object can
    // explain the missing click.
    EventSystem::Get()->SetDragThreshold(10000); // no drag in this test
    Frame({Down(centre + Vec2(-300, 0))});
    Frame({Move(centre + Vec2(300, 0))});
    Frame({Up(centre + Vec2(300, 0))});
    // Neither A, which was pressed, nor B, where the pointer was released, is clicked.
    EXPECT_TRUE(g_events.empty());
}

TEST_F(PointerRouting, ShouldNotClickADisabledButton)
{
    struct Case
    {
        const char* name;
        bool interactable;
        bool groupInteractable;
        bool componentEnabled;
    };
    const Case cases[] = {
        {"interactable", true, true, true},
        {"not interactable", false, true, true},
        {"group not interactable", true, false, true},
        {"button component disabled", true, true, false},
    };
    for (const Case& c : cases)
    {
        RectTransform* panel = Element("Window", root(), {0, 0}, {600, 600});
        auto* group = panel->gameObject()->AddComponent<CanvasGroup>();
        RectTransform* rt = Panel("Button", panel, {0, 0}, {200, 100});
        auto* button = rt->gameObject()->AddComponent<Button>();
        // Counted afresh for each case. The listener holds a reference to this local, so the
        // button has to be gone before the loop body ends.
        int clicks = 0;
        button->onClick.AddListener([&] { ++clicks; });
        button->SetInteractable(c.interactable);
        group->SetInteractable(c.groupInteractable);
        button->SetEnabled(c.componentEnabled);
        Tap(centre);
        // The conditional applies to the whole conjunction: one click when all three flags are
        // set, which is the first case alone, and none otherwise.
        EXPECT_EQ(clicks, c.interactable && c.groupInteractable && c.componentEnabled ? 1 : 0) << c.name;
        // Removed at once, since the next case puts its window in the same place.
        Object::DestroyImmediate(panel->gameObject());
    }
}

TEST_F(PointerRouting, ShouldTintAButtonWhilePressedAndWhenDisabled)
{
    RectTransform* rt = Panel("Button", root(), {0, 0}, {200, 100});
    auto* button = rt->gameObject()->AddComponent<Button>();
    // With no fade the tint arrives within one frame, so each state can be compared exactly after
    // a single Frame().
    button->colors().fadeDuration = 0.0f;
    auto* image = rt->gameObject()->GetComponent<Image>();
    Frame();
    EXPECT_EQ(image->tint(), button->colors().normalColor);
    Frame({Down(centre)});
    EXPECT_EQ(image->tint(), button->colors().pressedColor);
    Frame({Up(centre)});
    EXPECT_EQ(image->tint(), button->colors().normalColor);
    button->SetInteractable(false);
    // The button is changed from code rather than by a pointer event, and gets a frame to take up
    // its new state before the tint is read.
    Frame();
    EXPECT_EQ(image->tint(), button->colors().disabledColor);
    // The state colour lives in a separate tint, so a control can change state without losing the
    // colour the game gave it.
    EXPECT_EQ(image->color(), Color::White()) << "the game's own colour is left alone";
}

TEST_F(PointerRouting, ShouldScrollTheViewWhenADragStartsOnAButtonInside)
{
    RectTransform* view = Panel("View", root(), {0, 0}, {600, 800});
    view->gameObject()->AddComponent<RectMask>();
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // No limits or spring-back act on the content, so its position is exactly the distance
    // dragged.
    scroll->movementType = ScrollMovementType::Unrestricted;
    RectTransform* content = Element("Content", view, {0, 0}, {600, 2000});
    scroll->SetContent(content);
    RectTransform* rt = Panel("Button", content, {0, 0}, {300, 150});
    auto* button = rt->gameObject()->AddComponent<Button>();
    button->colors().fadeDuration = 0.0f;
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    Frame({Down(centre)});
    EXPECT_TRUE(button->IsPressed());
    // Forty pixels is past the drag threshold, which hands the pointer from the button to the
    // scroll view.
    Frame({Move(centre + Vec2(0, 40))});
    EXPECT_TRUE(scroll->IsDragging());
    EXPECT_FALSE(button->IsPressed()) << "the drag took the pointer from the button";
    Frame({Move(centre + Vec2(0, 140))});
    // The full 140 px since the press counts, including the stretch covered before the drag was
    // recognised.
    EXPECT_NEAR(content->anchoredPosition().y, 140.0f, 1e-3f);
    Frame({Up(centre + Vec2(0, 140))});
    EXPECT_FALSE(scroll->IsDragging());
    // The button moved up with the content and is still under the pointer at release, so it is the
    // drag that prevents the click, not a miss.
    EXPECT_EQ(clicks, 0);

    // A tap that stays within the drag threshold still clicks the button.
    const Vec2 buttonCentre(rt->ScreenRect().center());
    Frame({Down(buttonCentre)});
    // About 4 px diagonally, well under the threshold.
    Frame({Move(buttonCentre + Vec2(3, 3))});
    Frame({Up(buttonCentre + Vec2(3, 3))});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouting, ShouldKeepGlidingAfterAFlickOnUnscaledTime)
{
    RectTransform* view = Panel("View", root(), {0, 0}, {600, 800});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->movementType = ScrollMovementType::Clamped;
    RectTransform* content = Element("Content", view, {0, 0}, {600, 4000});
    content->SetAnchors({0.5f, 1}, {0.5f, 1});
    // With anchor and pivot at the top, anchored y is the distance scrolled: 0 shows the top of
    // the content and larger values show what lies further down.
    content->SetPivot({0.5f, 1});
    content->SetAnchoredPosition({0, 0});
    scroll->SetContent(content);
    Time::SetTimeScale(0.0f); // the game is paused; menus still scroll
    Frame({Down(centre)});
    // Five steps of 30 px, one per frame, give the scroll view a steady movement from which to
    // take its speed.
    for (int i = 1; i <= 5; ++i)
        Frame({Move(centre + Vec2(0, 30.0f * i))});
    // Released where the last move ended, so the release adds no distance of its own.
    Frame({Up(centre + Vec2(0, 150))});
    const float released = content->anchoredPosition().y;
    EXPECT_GT(scroll->velocity().y, 0.0f);
    // No pointer input arrives in these two frames; any further movement is the glide, and it must
    // run although scaled time stands still.
    Frame();
    Frame();
    EXPECT_GT(content->anchoredPosition().y, released);
    // Time scale is global, so it goes back to normal before later tests run.
    Time::SetTimeScale(1.0f);

    scroll->SetVerticalNormalizedPosition(0.0f); // the bottom of the content in view
    // The bottom is in view once the content has moved by its height less the view's, 4000 - 800 =
    // 3200. Normalized positions therefore run from 1 at the top to 0 at the bottom.
    EXPECT_NEAR(content->anchoredPosition().y, 4000.0f - 800.0f, 1e-2f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0.0f, 1e-4f);
}

TEST_F(PointerRouting, ShouldClipHitsToRectMasksAndSkipNonBlockingGroups)
{
    RectTransform* view = Element("View", root(), {0, 0}, {200, 200});
    view->gameObject()->AddComponent<RectMask>();
    RectTransform* item = Panel("Item", view, {0, 150}, {200, 200}); // half outside the mask
    item->gameObject()->AddComponent<ClickProbe>();
    // The item covers y 1010 to 1210 and the mask 860 to 1060. This tap at 1040 lies in both; the
    // later one at 1110 lies on the item only.
    Tap(centre + Vec2(0, 80));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Item.click"}));
    g_events.clear();
    Tap(centre + Vec2(0, 150)); // on the item but clipped away
    EXPECT_TRUE(g_events.empty());

    RectTransform* under = Panel("Under", root(), {0, -600}, {300, 300});
    under->gameObject()->AddComponent<ClickProbe>();
    // Covers Under exactly and is a later sibling, so it would take the tap if its group blocked
    // raycasts.
    RectTransform* overlay = Panel("Overlay", root(), {0, -600}, {300, 300});
    auto* group = overlay->gameObject()->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    Tap(centre + Vec2(0, -600));
    EXPECT_EQ(g_events, (std::vector<std::string>{"Under.click"}))
        << "a group that doesn't block lets hits through";
    // The overlay is left out of the raycast itself, not merely passed over because it has no
    // click handler.
    EXPECT_FALSE(EventSystem::Get()->RaycastTop(centre + Vec2(0, -600)) == overlay->gameObject());
}

TEST_F(PointerRouting, ShouldTellWhetherThePointerIsOverUi)
{
    Panel("Button", root(), {0, 0}, {200, 200});
    Frame({Down(centre)});
    EXPECT_TRUE(EventSystem::IsPointerOverUI());
    // The press is still held, but the answer follows where the pointer is now: x = 940, past the
    // button's edge at 640.
    Frame({Move(centre + Vec2(400, 0))});
    EXPECT_FALSE(EventSystem::IsPointerOverUI());
}

TEST_F(PointerRouting, ShouldTrackEachFingerOnItsOwn)
{
    Panel("Left", root(), {-300, 0}, {200, 200})->gameObject()->AddComponent<PointerProbe>();
    Panel("Right", root(), {300, 0}, {200, 200})->gameObject()->AddComponent<PointerProbe>();
    const Vec2 l = centre + Vec2(-300, 0), r = centre + Vec2(300, 0);
    // Both presses arrive in one frame and are lifted in the opposite order, so any state shared
    // between fingers would mix up their targets.
    Frame({Down(l, 1), Down(r, 2)});
    Frame({Up(r, 2)});
    Frame({Up(l, 1)});
    // Each release and click goes to the object that finger pressed, even while the other finger
    // is still down.
    EXPECT_EQ(g_events, (std::vector<std::string>{"Left.down", "Right.down", "Right.up", "Right.click",
                                                  "Left.up", "Left.click"}));
}

TEST_F(PointerRouting, ShouldToggleOnClickAndRestoreWithoutNotifying)
{
    RectTransform* rt = Panel("Sound", root(), {0, 0}, {200, 100});
    auto* toggle = rt->gameObject()->AddComponent<Toggle>();
    RectTransform* check = Panel("Check", rt, {0, 0}, {50, 50});
    toggle->SetGraphic(check->gameObject()->GetComponent<Image>());
    std::vector<bool> changes;
    // Every notification is kept, not just the last value, so a surplus call would show in the
    // list.
    toggle->onValueChanged.AddListener([&](bool on) { changes.push_back(on); });

    toggle->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(toggle->isOn());
    // The checkmark is hidden by a transparent tint, while its object stays active.
    EXPECT_EQ(check->gameObject()->GetComponent<Image>()->tint().a, 0.0f) << "checkmark hidden";
    // Restoring a saved setting this way updates the picture without running the game's reaction
    // to a change.
    EXPECT_TRUE(changes.empty());
    Tap(centre);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_EQ(changes, (std::vector<bool>{true}));
    toggle->SetIsOn(true); // no change, no call
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(PointerRouting, ShouldClickAButtonMadeFromATemplate)
{
    // The components are named and filled in by text alone, so this covers the path from JSON
    // through Instantiate to a working button. The label's anchors stretch it over the whole
    // button, which puts it in the way of the tap.
    const nlohmann::json j = {
        {"name", "PlayButton"},
        {"components",
         {{{"type", "RectTransform"}, {"m_sizeDelta", {300, 120}}, {"m_anchoredPosition", {0, -400}}},
          {{"type", "Image"}, {"m_color", {0.2, 0.6, 1, 1}}},
          {{"type", "Button"}, {"m_colors", {{"fadeDuration", 0}}}}}},
        {"children",
         {{{"name", "Label"},
           {"components",
            {{{"type", "RectTransform"},
              {"m_anchorMin", {0, 0}},
              {"m_anchorMax", {1, 1}},
              {"m_sizeDelta", {0, 0}}},
             {{"type", "Text"}, {"m_text", "Play"}, {"m_alignment", "MiddleCenter"}}}}}}}};
    auto t = Template::FromJson(j, "inline:PlayButton");
    GameObject* go = Instantiate(*t, root());
    ASSERT_NE(go, nullptr);
    auto* button = go->GetComponent<Button>();
    ASSERT_NE(button, nullptr);
    // The template names no target graphic; the button finds the image beside it.
    EXPECT_EQ(button->targetGraphic(), go->GetComponent<Image>()) << "the image on the same object is tinted";
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frame();                     // objects made now start next frame
    Tap(centre + Vec2(0, -400)); // on the label, which bubbles to the button
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerRouting, ShouldSurviveHandlersThatDestroyTheirObjectAtOnce)
{
    // Destroying on press leaves the later move and release without their target; destroying on
    // release leaves the click without its handler.
    for (bool onDown : {true, false})
    {
        RectTransform* panel = Panel("Closer", root(), {0, 0}, {200, 200});
        panel->gameObject()->AddComponent<SelfDestroyer>()->onDown = onDown;
        Panel("Child", panel, {0, 0}, {50, 50}); // the hit target is destroyed with it
        Frame({Down(centre)});
        // Thirty pixels is beyond the drag threshold, so the path that starts a drag runs too, in
        // the first case after the pressed objects are gone.
        Frame({Move(centre + Vec2(30, 0))});
        Frame({Up(centre + Vec2(30, 0))});
        EXPECT_TRUE(g_events.empty()) << (onDown ? "destroyed on press" : "destroyed on release");
        // Shows that the handler did run: without this, an empty event list could also mean the
        // press had missed.
        EXPECT_EQ(world->Find("Closer"), nullptr);
    }
}

TEST_F(PointerRouting, ShouldScaleTheDragThresholdWithTheScreen)
{
    struct Case
    {
        Vec2i screen;
        float move; // [px]
        bool drags;
    };
    // The same 12 px drags on the half-size screen, where it spans 24 canvas units, but not at
    // full size, where 21 px is enough. A finger thus has to cover a similar part of the screen on
    // either.
    const Case cases[] = {{{540, 960}, 12, true}, {{1080, 1920}, 12, false}, {{1080, 1920}, 21, true}};
    for (const Case& c : cases)
    {
        Screen::SetSizeOverride(c.screen);
        Frame();
        RectTransform* view = Panel("View", root(), {0, 0}, {600, 800});
        auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->SetContent(Element("Content", view, {0, 0}, {600, 2000}));
        RectTransform* rt = Panel("Button", scroll->content(), {0, 0}, {300, 150});
        int clicks = 0;
        rt->gameObject()->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
        // The button is centred in the view, so the middle of the screen is on it at either size.
        const Vec2 p = Vec2(c.screen) * 0.5f;
        Frame({Down(p)});
        Frame({Move(p + Vec2(0, c.move))});
        EXPECT_EQ(scroll->IsDragging(), c.drags) << c.screen.x << " wide, " << c.move << " px";
        Frame({Up(p + Vec2(0, c.move))});
        // Drag and click exclude each other: the same press ends as one or the other.
        EXPECT_EQ(clicks, c.drags ? 0 : 1);
        // Gone before the screen changes size, so the next case starts with an empty canvas.
        Object::DestroyImmediate(view->gameObject());
    }
}

TEST_F(PointerRouting, ShouldLetGoOfPointersWhenTheGameLosesFocus)
{
    RectTransform* view = Panel("View", root(), {0, 0}, {600, 800});
    auto* scroll = view->gameObject()->AddComponent<ScrollRect>();
    // The content has no image of its own, so a finger beside the button lands on the view's
    // panel.
    scroll->SetContent(Element("Content", view, {0, 0}, {600, 2000}));
    // A child of the view, not of the content, so it stays under the first finger while the second
    // one scrolls.
    RectTransform* rt = Panel("Button", view, {0, 300}, {300, 150});
    auto* button = rt->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // One finger holds the button while the other presses empty view, so losing focus has both a
    // press and a drag to end.
    Frame({Down(centre + Vec2(0, 300), 1), Down(centre + Vec2(0, -300), 2)});
    Frame({Move(centre + Vec2(0, -200), 2)});
    ASSERT_TRUE(button->IsPressed());
    ASSERT_TRUE(scroll->IsDragging());
    world->BroadcastApplicationFocus(false); // backgrounded: the lifts are never reported
    EXPECT_FALSE(button->IsPressed());
    EXPECT_FALSE(scroll->IsDragging());
    // The pointer's record is dropped altogether, not just marked as released.
    EXPECT_EQ(EventSystem::Get()->PointerData(1), nullptr);
    // With the record gone this release has no press to belong to, although it lands on the very
    // button that was held.
    Frame({Up(centre + Vec2(0, 300), 1)}); // a late release is no click
    EXPECT_EQ(clicks, 0);
}
