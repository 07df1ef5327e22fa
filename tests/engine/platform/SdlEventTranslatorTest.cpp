// The window's event translation, fed with made-up SDL events (no display needed): finger
// pixels with y up, stable small ids, mouse events dropped, back key and app notifications.
#include "engine/platform/SdlPlatform.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Engine;

namespace
{
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID touch = 1)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 event)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}
} // namespace

TEST(SdlEventTranslator, FingersBecomePixelPointersWithYUpAndStableIds)
{
    SdlEventTranslator t;
    PlatformEvents out;
    const Vec2i drawable(540, 960);
    t.Translate(Finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), drawable, out);
    t.Translate(Finger(SDL_FINGERDOWN, 91, 0.0f, 1.0f), drawable, out);
    t.Translate(Finger(SDL_FINGERMOTION, 77, 0.6f, 0.25f), drawable, out);
    t.Translate(Finger(SDL_FINGERUP, 77, 0.6f, 0.25f), drawable, out);
    t.Translate(Finger(SDL_FINGERMOTION, 55, 0.1f, 0.1f), drawable, out); // never went down: dropped
    t.Translate(Finger(SDL_FINGERDOWN, 12, 0.1f, 0.1f), drawable, out);   // takes the freed id 0
    ASSERT_EQ(out.pointers.size(), 5u);
    EXPECT_EQ(out.pointers[0].type, PointerEvent::Type::Down);
    EXPECT_EQ(out.pointers[0].position, Vec2(270, 720)); // a quarter down the window is 3/4 up
    EXPECT_EQ(out.pointers[0].id, 0);
    EXPECT_EQ(out.pointers[1].position, Vec2(0, 0)); // bottom-left corner
    EXPECT_EQ(out.pointers[1].id, 1);
    EXPECT_EQ(out.pointers[2].type, PointerEvent::Type::Move);
    EXPECT_EQ(out.pointers[2].id, 0);
    EXPECT_EQ(out.pointers[3].type, PointerEvent::Type::Up);
    EXPECT_EQ(out.pointers[4].id, 0);
    // The mouse made into a finger (SDL's virtual touch device) is a finger like any other.
    PlatformEvents mouse;
    t.Translate(Finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), drawable, mouse);
    ASSERT_EQ(mouse.pointers.size(), 1u);
    EXPECT_EQ(mouse.pointers[0].id, 2);
}

TEST(SdlEventTranslator, MouseEventsAreDroppedKeysAndWindowChangesAreReported)
{
    SdlEventTranslator t;
    PlatformEvents out;
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.which = SDL_TOUCH_MOUSEID; // made from a touch: the finger already came
    t.Translate(click, {540, 960}, out);
    click.button.which = 0; // a real mouse: it comes again as a finger
    t.Translate(click, {540, 960}, out);
    EXPECT_TRUE(out.pointers.empty());

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_a;
    t.Translate(key, {540, 960}, out);
    EXPECT_FALSE(out.backKey);
    key.key.keysym.sym = SDLK_ESCAPE;
    t.Translate(key, {540, 960}, out);
    EXPECT_TRUE(out.backKey);

    t.Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST), {540, 960}, out);
    EXPECT_TRUE(out.focusChanged);
    EXPECT_FALSE(out.hasFocus);
    t.Translate(Window(SDL_WINDOWEVENT_MINIMIZED), {540, 960}, out);
    EXPECT_TRUE(out.pauseChanged);
    EXPECT_TRUE(out.paused);
    t.Translate(Window(SDL_WINDOWEVENT_RESTORED), {540, 960}, out);
    EXPECT_FALSE(out.paused);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    t.Translate(quit, {540, 960}, out);
    EXPECT_TRUE(out.quitRequested);
}
