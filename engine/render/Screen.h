// The size of the screen the game draws to [px]: the window's drawable size, or the headless
// platform's screen. Tests may pin it without a platform.
#pragma once

#include "engine/core/Math.h"

namespace Engine
{
class Screen
{
public:
    // The override if set, else the platform's screen, else 540 x 960.
    static Vec2i Size();
    static int Width() { return Size().x; }
    static int Height() { return Size().y; }
    // {0, 0} clears the override.
    static void SetSizeOverride(Vec2i size);
};
} // namespace Engine
