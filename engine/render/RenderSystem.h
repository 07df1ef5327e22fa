// The world's rendering service. It keeps the enabled cameras, lights and renderers, and per
// rendered frame draws every camera by depth (into the screen or its target texture, through
// its post effects), then the UI overlay (UiDrawList's builder), into an off-screen frame that
// is copied to the window and kept for screenshots. Without a video device it is the null
// renderer: it keeps its lists and draws nothing.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/RenderList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Camera;
class Light;
class Renderer;
class VideoDevice;
class GlRenderer;
struct FrameUniforms;

struct RenderStats
{
    int cameras = 0;
    int drawCalls = 0; // 3D batches + UI batches + post passes
    int batches3d = 0;
    int instances = 0; // mesh instances drawn
    int uiBatches = 0;
    int culled = 0;        // renderers outside every camera's frustum
    int shadowPasses = 0;  // shadow maps drawn (0 when the light casts none)
    int shadowCasters = 0; // mesh instances drawn into them
};

class RenderSystem final : public WorldSystem
{
public:
    // nullptr: the null renderer.
    explicit RenderSystem(VideoDevice* video = nullptr);
    ~RenderSystem() override;

    // The current world's system (made on first use, as the null renderer).
    static RenderSystem* Get();

    void SetVideoDevice(VideoDevice* video);
    VideoDevice* Video() const { return m_video; }
    // On: OnRender draws every frame (the window). Off: only explicit Render() calls draw
    // (headless screenshots render once, after the last frame).
    void SetAutoRender(bool on) { m_autoRender = on; }
    bool AutoRender() const { return m_autoRender; }

    // Draws all cameras by depth, then the UI overlay. Nothing without a video device.
    void Render();
    void OnRender() override;
    // Reads back the last rendered frame (rendering one first if none was) and writes a PNG.
    bool SaveScreenshot(const std::string& pngPath, std::string& error);
    // The last rendered frame, RGBA8, rows bottom to top; false without a device.
    bool ReadPixels(std::vector<uint8_t>& rgba, Vec2i& size, std::string& error);
    const RenderStats& LastFrameStats() const { return m_stats; }
    int64_t RenderedFrames() const { return m_renderedFrames; }

    // ---- registries (the components call these) ----
    void AddCamera(Camera* c);
    void RemoveCamera(Camera* c);
    void AddLight(Light* l);
    void RemoveLight(Light* l);
    void AddRenderer(Renderer* r);
    void RemoveRenderer(Renderer* r);
    const std::vector<Camera*>& Cameras() const { return m_cameras; }
    const std::vector<Light*>& Lights() const { return m_lights; }
    const std::vector<Renderer*>& Renderers() const { return m_renderers; }
    // The light the scene is lit by: the brightest enabled one.
    Light* MainLight() const;

    void OnComponentDestroyed(Component* c) override;

    // The camera the shadow map is fitted to: the main camera, else the first drawing to the screen.
    Camera* ShadowCamera() const;

private:
    // Draws the main light's shadow map when it casts and fills the shadow uniforms.
    void RenderShadows(FrameUniforms& base);
    RenderList m_shadowCasters; // kept between frames: its buffers are reused
    VideoDevice* m_video = nullptr;
    std::unique_ptr<GlRenderer> m_gl;
    bool m_autoRender = false;
    bool m_glFailed = false;
    int64_t m_renderedFrames = 0;
    RenderStats m_stats;
    std::vector<Camera*> m_cameras; // enabled, in enabling order; removed on disable
    std::vector<Light*> m_lights;
    std::vector<Renderer*> m_renderers; // enabled, in enabling order
};
} // namespace Engine
