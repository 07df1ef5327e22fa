/*
 * Works out the size afresh on each call: a file-wide override wins, then a platform size with
 * both sides positive, then a fixed portrait default.
 */
#include "engine/render/Screen.h"

#include "engine/core/Application.h"
#include "engine/platform/Platform.h"

namespace Engine
{
namespace
{
Vec2i s_override{0, 0};
}

Vec2i Screen::Size()
{
    if (s_override.x > 0 && s_override.y > 0) return s_override;
    if (Platform* p = Application::GetPlatform())
    {
        const Vec2i s = p->ScreenSize();
        if (s.x > 0 && s.y > 0) return s;
    }
    return {540, 960};
}

void Screen::SetSizeOverride(Vec2i size)
{
    s_override = size;
}
} // namespace Engine
