// An off-screen GL context for screenshots on machines without a display: EGL on Mesa's
// surfaceless platform (desktop GL 3.3 core), else SDL's own `offscreen` video driver.
#pragma once

#include "engine/core/Math.h"
#include "engine/platform/VideoDevice.h"

#include <memory>
#include <string>

namespace Engine
{
// nullptr with a one-line reason when neither way gives a context.
std::unique_ptr<VideoDevice> CreateOffscreenVideo(Vec2i size, std::string& error);
// A GLES 3.0 context on EGL (what phones run): shaders compile as ESSL 300. For tests.
std::unique_ptr<VideoDevice> CreateOffscreenVideoGles(Vec2i size, std::string& error);
} // namespace Engine
