// Plugs rendering into the program shell: a render system per world (drawing every frame in
// the window, only for the screenshot headless), the window platform, off-screen GL and
// `--screenshot`.
#include "engine/core/World.h"
#include "engine/platform/Offscreen.h"
#include "engine/platform/Runner.h"
#include "engine/platform/SdlPlatform.h"
#include "engine/render/RenderSystem.h"

namespace Engine
{
namespace
{
const bool s_registered = []
{
    Runner::AddWorldSetup(
        [](World& world, Platform& platform)
        {
            RenderSystem* rs = world.GetOrCreateSystem<RenderSystem>(platform.Video());
            rs->SetVideoDevice(platform.Video());
            rs->SetAutoRender(platform.Name() != "headless");
        });
    Runner::RegisterWindowPlatform(&CreateSdlPlatform);
    Runner::RegisterOffscreenVideo(&CreateOffscreenVideo);
    Runner::RegisterScreenshotHandler(
        [](World& world, const std::string& path, std::string& error)
        {
            RenderSystem* rs = world.GetSystem<RenderSystem>();
            if (!rs)
            {
                error = "no render system in this world";
                return false;
            }
            rs->Render();
            return rs->SaveScreenshot(path, error);
        });
    return true;
}();
} // namespace
} // namespace Engine
