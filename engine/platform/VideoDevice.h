// A GL context to draw into: the window's, or an off-screen one for screenshots.
#pragma once

#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace Engine
{
class VideoDevice
{
public:
    virtual ~VideoDevice() = default;
    virtual Vec2i DrawableSize() const = 0; // [px]
    virtual void MakeCurrent() = 0;
    virtual void Present() = 0;
    // True for GLES 3.0 contexts (phones), false for desktop GL 3.3 core.
    virtual bool IsGles() const { return false; }
};
} // namespace Engine
