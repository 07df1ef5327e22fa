// The floating joystick and its animated sibling on a 540 x 960 screen (canvas scale 0.5): values
// before start, on the press frame, far outside the radius, after release, while paused, and
// with a base of no height.
#include "tests/helpers/ui/UITestFixture.h"

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/ui/Image.h"
#include "helpers/ui/UIJoystick.h"
#include "helpers/ui/UIJoystickAnimated.h"
#include "helpers/ui/UIJoystickLineRenderer.h"

namespace
{
using namespace UITest;
using Engine::Vec2;

// Builds a joystick by hand under the canvas and drives it with pointer events fed into frames.
// Positions in events are screen pixels, while sizes and anchored positions are canvas units,
// which count half a pixel each at the starting screen size.
class UIJoystickTest : public UIFixture
{
protected:
    // A 200 x 200 base at the screen point (270, 200): a radius of 200 x 0.5 x 0.5 = 50 px.
    Helpers::UIJoystick* Joystick(float height = 200.0f)
    {
        Engine::GameObject* base = Engine::GameObject::Create("Joystick");
        auto* rect = base->AddComponent<Engine::RectTransform>();
        base->transform()->SetParent(manager->transform(), false);
        rect->SetSizeDelta({200.0f, height});
        rect->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
        // The anchor is the middle of the bottom edge, so the base lands at x = 540 / 2 = 270 and
        // y = 400 × 0.5 = 200 pixels.
        rect->SetAnchoredPosition({0.0f, 400.0f});
        base->AddComponent<Engine::Image>();
        auto* centre = Child(base, "Center");
        auto* stick = Child(base, "Stick");
        stick->gameObject()->AddComponent<Engine::Image>();
        auto* joystick = base->AddComponent<Helpers::UIJoystick>();
        // The references are set before any frame runs, since the joystick is created during its
        // first frame.
        joystick->StickRect = stick;
        joystick->CenterReference = centre;
        return joystick;
    }
    static Engine::RectTransform* Child(Engine::GameObject* parent, const char* name)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        auto* rect = go->AddComponent<Engine::RectTransform>();
        // Passing false keeps the local placement, so stick and centre both sit on the middle of
        // the base and the offset between them starts at zero.
        go->transform()->SetParent(parent->transform(), false);
        rect->SetSizeDelta({80.0f, 80.0f});
        return rect;
    }
    static Engine::RectTransform* Base(Helpers::UIJoystick* j)
    {
        // The cast is unchecked and relies on Joystick giving the base a RectTransform.
        return static_cast<Engine::RectTransform*>(j->transform());
    }
    static Engine::PointerEvent Move(Vec2 p) { return {Engine::PointerEvent::Type::Move, 0, p}; }
};

TEST_F(UIJoystickTest, ShouldReadTheStickWithinItsRadius)
{
    InitManager();
    Helpers::UIJoystick* joystick = Joystick();
    joystick->SetJoystickDown(true);
    EXPECT_EQ(joystick->Horizontal(), 0.0f) << "0 before start, even while down";
    EXPECT_EQ(joystick->DefaultPosition(), Vec2(0.0f, 400.0f)) << "home is the anchored place, not a pixel";

    // The first frame both starts the joystick and handles the press. The base jumps to the
    // finger, so later offsets count from (100, 300), not from home.
    Frame({Down({100, 300})});
    ASSERT_TRUE(joystick->IsCreated());
    EXPECT_FLOAT_EQ(joystick->Radius(), 50.0f);
    EXPECT_TRUE(joystick->JoystickDown());
    EXPECT_EQ(joystick->Horizontal(), 0.0f) << "the press frame: stick, centre and base coincide";
    EXPECT_EQ(joystick->Vertical(), 0.0f);

    // (250 - 100) / 50 = 3 radii: the clamped value stops at 1, the unclamped one keeps the full
    // distance.
    Frame({Move({250, 300})}); // 3 radii to the right
    EXPECT_FLOAT_EQ(joystick->Horizontal(), 1.0f);
    EXPECT_FLOAT_EQ(joystick->HorizontalUnclamped(), 3.0f);
    EXPECT_NEAR(joystick->Vertical(), 0.0f, 1e-5f);

    // 25 pixels up over a radius of 50 give 0.5.
    Frame({Move({100, 325})}); // half a radius up
    EXPECT_NEAR(joystick->Vertical(), 0.5f, 1e-5f);

    Frame({Up({100, 325})});
    EXPECT_EQ(joystick->Vertical(), 0.0f) << "released: 0 at once";
    EXPECT_NE(Helpers::ScreenPosition(joystick->StickRect.Get()),
              Helpers::ScreenPosition(joystick->CenterReference.Get()))
        << "though the stick takes a while to glide back";
    // Two seconds are left for the glide. The comparison after it is exact, so the base must end
    // on its home position and not just approach it.
    Frames(120);
    EXPECT_EQ(Base(joystick)->anchoredPosition(), joystick->DefaultPosition()) << "base home";
}

TEST_F(UIJoystickTest, ShouldSnapHomeWhilePaused)
{
    InitManager();
    Helpers::UIJoystick* joystick = Joystick();
    Frame({Down({100, 300})});
    Frame({Move({130, 300})});
    // The pause comes in mid-drag, with the base at the press point and the stick 30 pixels off
    // centre. The move in the next frame must not pull either of them along.
    Engine::Time::SetTimeScale(0.0f);
    Frame({Move({140, 300})});
    EXPECT_EQ(Base(joystick)->anchoredPosition(), joystick->DefaultPosition());
    EXPECT_EQ(Helpers::ScreenPosition(joystick->StickRect.Get()),
              Helpers::ScreenPosition(joystick->CenterReference.Get()));
    EXPECT_TRUE(joystick->JoystickDown()) << "the held flag stays";
    // The value is 0 although the joystick counts as down, because the stick is back on its
    // centre.
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
    // The time scale is global, so it is put back for whatever runs next. A failed EXPECT does not
    // leave the test, so this line is reached either way.
    Engine::Time::SetTimeScale(1.0f);
}

TEST_F(UIJoystickTest, ShouldReadZeroForABaseWithoutHeight)
{
    InitManager();
    Helpers::UIJoystick* joystick = Joystick(0.0f);
    Frame({Down({100, 300})});
    // The pointer is 100 pixels from the press, but the radius is 0. Both readings must be 0 where
    // a plain division would give infinity.
    Frame({Move({200, 300})});
    EXPECT_EQ(joystick->Radius(), 0.0f);
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
    EXPECT_EQ(joystick->HorizontalUnclamped(), 0.0f);
}

TEST_F(UIJoystickTest, ShouldMeasureTheRadiusAgainWhenTheScreenChanges)
{
    InitManager();
    Helpers::UIJoystick* joystick = Joystick();
    Frame();
    EXPECT_FLOAT_EQ(joystick->Radius(), 50.0f);
    // Both sides of the screen double, so the canvas scale goes from 0.5 to 1 and the radius to
    // 200 × 1 × 0.5 = 100. No press is needed for the new measurement.
    Engine::Screen::SetSizeOverride({1080, 1920});
    Frame();
    EXPECT_FLOAT_EQ(joystick->Radius(), 100.0f);
}

TEST_F(UIJoystickTest, ShouldAnimatedJoystickAcceptOnlyItsTouchAreaAndFreezeWhilePaused)
{
    InitManager();
    Helpers::UIJoystick* plain = Joystick(); // borrowed for its base, stick and centre
    Engine::GameObject* base = plain->gameObject();
    // Both components would move the same base and stick, so the plain one is switched off before
    // the animated one is added.
    plain->SetEnabled(false);
    Engine::RectTransform* area = Child(manager->gameObject(), "TouchArea");
    // In pixels the area spans 170 to 370 across and 380 to 580 up, so (20, 20) is outside and
    // (270, 480) and (290, 480) are inside.
    area->SetSizeDelta({400.0f, 400.0f}); // 200 x 200 px around the screen centre
    auto* animated = base->AddComponent<Helpers::UIJoystickAnimated>();
    animated->m_mainTransform = static_cast<Engine::RectTransform*>(base->transform());
    animated->m_stickRect = plain->StickRect.Get();
    animated->m_centerReference = plain->CenterReference.Get();
    animated->m_touchArea = area;
    animated->m_image = base->GetComponent<Engine::Image>();
    Frame();
    // Home is read after a first frame and in screen pixels, the same measure as the presses it is
    // compared with.
    const Vec2 home = Helpers::ScreenPosition(base->transform());

    Frame({Down({20, 20})});
    EXPECT_EQ(Helpers::ScreenPosition(base->transform()), home) << "outside the area: not moved";
    Frame({Up({20, 20})});

    Frame({Down({270, 480})});
    EXPECT_EQ(Helpers::ScreenPosition(base->transform()), Vec2(270, 480));
    EXPECT_TRUE(base->GetComponent<Engine::Image>()->enabled());
    // 20 pixels over the radius of 50 give 0.4. Within the radius the clamped and unclamped values
    // agree.
    Frame({Move({290, 480})});
    EXPECT_NEAR(animated->Horizontal(), 0.4f, 1e-5f);
    EXPECT_NEAR(animated->HorizontalUnclamped(), 0.4f, 1e-5f);

    Frame({Move({20, 20})}); // out of the area: the drag ends
    EXPECT_FALSE(animated->JoystickDown());
    EXPECT_EQ(animated->HorizontalUnclamped(), 0.0f);
    // The two readings part here: the unclamped one drops to 0 with the drag, while this one
    // follows the stick, which is still on its way back.
    EXPECT_GT(animated->Horizontal(), 0.0f) << "the stick is read wherever it is";

    Engine::Time::SetTimeScale(0.0f);
    // The pause catches the stick during its return. Unlike the plain joystick, which snaps home
    // when paused, this one holds its place and finishes the glide afterwards.
    const Vec2 frozen = Helpers::ScreenPosition(animated->m_stickRect.Get());
    Frames(5);
    EXPECT_EQ(Helpers::ScreenPosition(animated->m_stickRect.Get()), frozen) << "paused: frozen";
    Engine::Time::SetTimeScale(1.0f);
    Frames(120);
    EXPECT_FALSE(base->GetComponent<Engine::Image>()->enabled()) << "hidden once home and the back timer ran";
}

TEST_F(UIJoystickTest, ShouldDrawTheLineFromThePressToThePointerInFrontOfTheCamera)
{
    Engine::GameObject* cameraObject = Engine::GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Engine::Camera>()->m_orthographic = true; // as the level camera is
    Engine::GameObject* go = Engine::GameObject::Create("Line");
    auto* lineRenderer = go->AddComponent<Helpers::UIJoystickLineRenderer>();
    lineRenderer->m_offset = Engine::Vec3(0, 1, 0);
    Frame();
    // The test adds no LineRenderer itself; it is looked up after the first frame and must be
    // there by then.
    auto* line = go->GetComponent<Engine::LineRenderer>();
    ASSERT_NE(line, nullptr);
    // The points are the press, the press plus m_offset, and the end that follows the pointer.
    EXPECT_EQ(line->positionCount(), 3);
    EXPECT_FALSE(line->enabled()) << "hidden until a press";

    Frame({Down({270, 480})}); // the screen centre: on the camera's axis
    EXPECT_TRUE(line->enabled());
    EXPECT_NEAR(line->GetPosition(0).z, 10.0f, 1e-3f) << "10 m in front of the camera";
    EXPECT_NEAR(line->GetPosition(0).x, 0.0f, 1e-3f);
    EXPECT_EQ(line->GetPosition(1), line->GetPosition(0) + Engine::Vec3(0, 1, 0));
    // The pointer is 130 pixels right of the screen centre, which the camera's axis maps to x = 0,
    // so the end must have a positive x.
    Frame({Move({400, 480})});
    EXPECT_GT(line->GetPosition(2).x, 0.0f) << "the end follows the pointer";
    Frame({Up({400, 480})});
    EXPECT_FALSE(line->enabled());
}

} // namespace
