// The window platform: an SDL2 window with a GL 3.3 core context, the real clock, finger
// events as the pointer source (the mouse becomes a finger through SDL's mouse-touch hint),
// Escape / AC Back as the back key, focus / minimise / quit as application notifications,
// and frame pacing to the target frame rate.
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/Platform.h"

#include <memory>
#include <string>

namespace Engine
{
// nullptr with a one-line reason when there is no display: SDL falls back to its `offscreen`
// (or `dummy`) driver without one, and a window on those shows nothing, so they are refused.
std::unique_ptr<Platform> CreateSdlPlatform(Vec2i size, std::string& error);
} // namespace Engine
