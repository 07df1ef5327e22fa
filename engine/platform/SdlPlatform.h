// The window platform: an SDL2 window with a GL 3.3 core context, the real clock, finger
// events as the pointer source (the mouse becomes a finger through SDL's mouse-touch hint),
// Escape / AC Back as the back key, focus / minimise / quit as application notifications,
// and frame pacing to the target frame rate.
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

union SDL_Event;

namespace Engine
{
// Turns SDL events into the platform's events: fingers (the mouse included, through SDL's
// mouse-touch hint) become pointer events in pixels with y up and small stable ids; mouse
// events are dropped (the same presses arrive as fingers); Escape / AC Back is the back key;
// focus, minimise / restore and background / foreground become application notifications.
class SdlEventTranslator
{
public:
    void Translate(const SDL_Event& e, Vec2i drawableSize, PlatformEvents& out);

private:
    // -1 for a finger we never saw go down.
    int FingerId(int64_t touch, int64_t finger, PointerEvent::Type type);
    std::map<std::pair<int64_t, int64_t>, int> m_fingers;
};

// nullptr with a one-line reason when there is no display: SDL falls back to its `offscreen`
// (or `dummy`) driver without one, and a window on those shows nothing, so they are refused.
std::unique_ptr<Platform> CreateSdlPlatform(Vec2i size, std::string& error);
} // namespace Engine
