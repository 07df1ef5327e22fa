// The render system: registries, the per-frame camera loop and screenshots.
#include "engine/render/RenderSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/platform/VideoDevice.h"
#include "engine/render/Camera.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/PostEffect.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shadows.h"
#include "engine/render/UiDrawList.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace Engine
{
namespace
{
// Turns the registered lights and renderers into a frame: scene light, ambient and fog are
// gathered first, the shadow map adds its uniforms to them, each camera draws with its own copy,
// and the UI goes on top. GL starts lazily on the first render with a device, and that device's
// context must be current whenever GL objects are made, used or freed. The registries hold bare
// pointers they don't own, so a component must be removed before it dies. Screenshots read the
// last frame back and draw one only if there was none.
template <class T> void AddUnique(std::vector<T*>& list, T* item)
{
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Keeps the order of the remaining entries and does nothing when the item isn't listed, so
// removing twice is harmless.
template <class T> void Remove(std::vector<T*>& list, T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Drops alpha and doesn't clamp: 0.8 with k = 2 gives 1.6, so intensities above 1 are kept.
Vec3 Rgb(const Color& c, float k = 1.0f)
{
    return Vec3(c.r, c.g, c.b) * k;
}
} // namespace

RenderSystem::RenderSystem(VideoDevice* video) : m_video(video) {}

RenderSystem::~RenderSystem()
{
    // The GL renderer's objects belong to this context, so it has to be current while they are
    // freed.
    if (m_gl && m_video) m_video->MakeCurrent();
    m_gl.reset();
}

RenderSystem* RenderSystem::Get()
{
    World* w = World::Current();
    return w ? w->GetOrCreateSystem<RenderSystem>() : nullptr;
}

void RenderSystem::SetVideoDevice(VideoDevice* video)
{
    if (video == m_video) return;
    // The old device must still be in m_video here, as its context is needed to free the old
    // renderer. Clearing m_glFailed then gives the new device its own attempt at starting.
    if (m_gl && m_video) m_video->MakeCurrent();
    m_gl.reset();
    m_glFailed = false;
    m_video = video;
}

void RenderSystem::AddCamera(Camera* c)
{
    AddUnique(m_cameras, c);
}
void RenderSystem::RemoveCamera(Camera* c)
{
    Remove(m_cameras, c);
}
void RenderSystem::AddLight(Light* l)
{
    AddUnique(m_lights, l);
}
void RenderSystem::RemoveLight(Light* l)
{
    Remove(m_lights, l);
}
void RenderSystem::AddRenderer(Renderer* r)
{
    AddUnique(m_renderers, r);
}
void RenderSystem::RemoveRenderer(Renderer* r)
{
    Remove(m_renderers, r);
}

// The casts find the derived type only while the object is whole, so this has to run before its
// destructor does.
void RenderSystem::OnComponentDestroyed(Component* c)
{
    // Components leave in OnDisable; this catches any that never got there.
    if (auto* cam = dynamic_cast<Camera*>(c)) RemoveCamera(cam);
    if (auto* l = dynamic_cast<Light*>(c)) RemoveLight(l);
    if (auto* r = dynamic_cast<Renderer*>(c)) RemoveRenderer(r);
}

Light* RenderSystem::MainLight() const
{
    Light* best = nullptr;
    // The strict comparison keeps the earlier light of two with equal intensity, so the choice
    // doesn't flip between frames. Returns nullptr when no light is active.
    for (Light* l : m_lights)
        if (l->isActiveAndEnabled() && (!best || l->m_intensity > best->m_intensity)) best = l;
    return best;
}

void RenderSystem::OnRender()
{
    if (m_autoRender) Render();
}

void RenderSystem::Render()
{
    // Reset before the early returns, so a call that draws nothing reports zeros and not the
    // previous frame's counts.
    m_stats = RenderStats{};
    // After a failed start each call ends here, which logs the error once instead of every frame;
    // only a different device clears the flag.
    if (!m_video || m_glFailed) return;
    m_video->MakeCurrent();
    if (!m_gl)
    {
        m_gl = std::make_unique<GlRenderer>(m_video->IsGles());
        std::string error;
        if (!m_gl->Init(error))
        {
            Log::Error("Renderer: cannot start: {0}", error);
            m_gl.reset();
            m_glFailed = true;
            return;
        }
    }
    // A window with no drawable area reports 0, and the frame still needs at least one pixel a
    // side.
    const Vec2i size = glm::max(m_video->DrawableSize(), Vec2i(1));
    // Multisampling follows the quality level in the window; screenshots stay single-sampled
    // so that they are the same on every machine.
    m_gl->BeginFrame(size, m_autoRender ? QualitySettings::Current().antiAliasing : 0);

    // Scene-wide lighting and fog.
    FrameUniforms base;
    const RenderSettingsData& rs = RenderSettings::Current();
    if (Light* light = MainLight())
    {
        // Negated: the uniform points from the surface towards the light, while forward is the way
        // the light shines.
        base.lightDir = -glm::normalize(light->transform()->forward());
        base.lightColor = Rgb(light->m_color, light->m_intensity);
    }
    const float ai = rs.ambientIntensity;
    base.ambientSky = Rgb(rs.ambientSkyColor, ai);
    // Flat mode puts the sky colour, already scaled by the intensity, into all three bands.
    base.ambientEquator =
        rs.ambientMode == AmbientMode::Flat ? base.ambientSky : Rgb(rs.ambientEquatorColor, ai);
    base.ambientGround =
        rs.ambientMode == AmbientMode::Flat ? base.ambientSky : Rgb(rs.ambientGroundColor, ai);
    base.fogColor = rs.fogColor.ToVec4();
    // x is the fog mode plus one: 1 linear, 2 exponential, 3 exponential squared. The parameters
    // keep their defaults when either the scene or the quality level has fog off.
    if (rs.fog && QualitySettings::Current().fog)
        base.fogParams =
            Vec4(1.0f + float(int(rs.fogMode)), rs.fogDensity, rs.fogStartDistance, rs.fogEndDistance);
    base.time = float(Time::GameTime());
    // Must come before the camera loop, because each camera copies base with the shadow uniforms
    // in it.
    RenderShadows(base);

    // One list serves all cameras in turn, so each must be drawn before the next Build replaces
    // its contents.
    RenderList list;
    for (Camera* cam : Camera::allCameras())
    {
        const RenderView view = RenderView::FromCamera(*cam);
        list.Build(view, m_renderers);
        // Effects run in component order; one that returns no material, or a material without a
        // shader, is left out of the chain.
        std::vector<const Material*> post;
        for (PostEffect* e : cam->gameObject()->GetComponents<PostEffect>())
            if (e->isActiveAndEnabled())
                if (const Material* m = e->OnRenderImage(*cam); m && m->shader()) post.push_back(m);
        FrameUniforms u = base;
        u.view = view.view;
        u.viewProj = view.projection * view.view;
        u.cameraPos = view.position;
        u.targetSize = Vec2(view.pixelSize);
        u.clearColor = cam->m_clearFlags == CameraClearFlags::Skybox ? rs.skyColor : cam->m_backgroundColor;
        u.invViewProj = glm::inverse(u.viewProj);
        // A horizon alpha below 0, the default, means unset and gives a flat clear in skyColor.
        u.skyGradient = cam->m_clearFlags == CameraClearFlags::Skybox && rs.skyHorizonColor.a >= 0;
        u.skyHorizon = Rgb(rs.skyHorizonColor);
        m_gl->RenderCamera(*cam, list, u, post);
        ++m_stats.cameras;
        m_stats.batches3d += int(list.batches.size());
        m_stats.culled += int(list.culled);
    }

    // The UI is drawn after the resolve, over the finished image of the cameras.
    m_gl->ResolveFrame();
    UiDrawList ui;
    if (const auto& builder = UiDrawList::GetOverlayBuilder()) builder(ui, size);
    m_gl->DrawUi(ui, size);
    m_stats.uiBatches = int(ui.Batches().size());
    // Read after DrawUi so that the UI's draws are counted.
    m_stats.drawCalls = m_gl->drawCalls;
    m_stats.instances = m_gl->instancesDrawn;

    // Explicit renders stay in the off-screen frame, where ReadPixels finds them.
    if (m_autoRender) m_gl->PresentToDefault(size);
    ++m_renderedFrames;
}

Camera* RenderSystem::ShadowCamera() const
{
    // The main camera; else the first one drawing the world into the screen.
    if (Camera* main = Camera::main()) return main;
    for (Camera* c : Camera::allCameras())
        if (!c->targetTexture) return c;
    return nullptr;
}

// Each early return leaves the shadow uniforms in base at their defaults. The matrix and
// parameters are written only once a map has been drawn.
void RenderSystem::RenderShadows(FrameUniforms& base)
{
    Light* light = MainLight();
    if (!light || light->m_shadows == LightShadows::None || light->m_shadowStrength <= 0 ||
        light->m_intensity <= 0)
        return;
    Camera* camera = ShadowCamera();
    if (!camera) return;
    const QualityLevel& q = QualitySettings::Current();
    ShadowFit fit;
    fit.mapSize = std::max(q.shadowMapSize, 16);
    fit.maxDistance = q.shadowDistance;
    RenderView lightView;
    if (!FitShadowView(RenderView::FromCamera(*camera), light->transform()->forward(), fit, lightView))
        return;
    m_shadowCasters.shadowCasters = true;
    m_shadowCasters.Build(lightView, m_renderers);
    if (m_shadowCasters.instances.empty()) return;
    // A light set to Hard overrides the quality level; for others the level decides, so "Low"
    // gives hard edges to them too.
    const int filter = light->m_shadows == LightShadows::Hard ? 0 : std::clamp(q.shadowFilter, 0, 2);
    m_gl->RenderShadowMap(m_shadowCasters, lightView.projection * lightView.view, fit.mapSize, filter > 0);
    ++m_stats.shadowPasses;
    m_stats.shadowCasters = int(m_shadowCasters.instances.size());
    // The normal offset and the depth bias grow with the size of a texel on the ground.
    const float texel = 2.0f / lightView.projection[0][0] / float(fit.mapSize);
    // Clip space is 2 units deep, so 2 divided by the projection's scale gives metres: a scale of
    // 0.04 means a range of 50 m. A bias of 0.05 m then becomes a shift of 0.05 / 50 = 0.001 in
    // map depth. The texel size above uses the same rule across the width: 0.025 gives 80 m, or
    // about 0.052 m a texel at 1536.
    const float depthRange = 2.0f / lightView.projection[2][2];
    base.shadowMatrix = ShadowTextureMatrix(lightView);
    // The light-space depth bias moves the map's near plane by m_shadowBias metres.
    base.shadowMatrix =
        glm::translate(Mat4(1.0f), Vec3(0, 0, -light->m_shadowBias / depthRange)) * base.shadowMatrix;
    // Strength, one texel in map coordinates, the filter, and the normal offset in metres (a
    // normal bias of 1 is one texel).
    base.shadowParams = Vec4(std::clamp(light->m_shadowStrength, 0.0f, 1.0f), 1.0f / float(fit.mapSize),
                             float(filter), light->m_shadowNormalBias * texel);
}

bool RenderSystem::ReadPixels(std::vector<uint8_t>& rgba, Vec2i& size, std::string& error)
{
    if (!m_video)
    {
        error = "no video device (headless without off-screen GL)";
        return false;
    }
    // Later calls return the frame already drawn, even if the scene has changed since; call Render
    // first for a fresh one.
    if (m_renderedFrames == 0) Render();
    if (!m_gl)
    {
        error = "the renderer did not start (see the log)";
        return false;
    }
    // No render may have happened in this call, so the context can't be assumed current.
    m_video->MakeCurrent();
    if (!m_gl->ReadFrame(rgba, size))
    {
        error = "reading the frame back failed";
        return false;
    }
    return true;
}

bool RenderSystem::SaveScreenshot(const std::string& pngPath, std::string& error)
{
    std::vector<uint8_t> rgba;
    Vec2i size;
    if (!ReadPixels(rgba, size, error)) return false;
    // PNG rows run top to bottom; the screen has no alpha.
    const size_t row = size_t(size.x) * 4;
    // With three rows, output rows 0, 1 and 2 take source rows 2, 1 and 0. A second buffer keeps
    // source rows from being overwritten before they are copied.
    std::vector<uint8_t> flipped(rgba.size());
    for (int y = 0; y < size.y; ++y)
        std::memcpy(flipped.data() + size_t(y) * row, rgba.data() + size_t(size.y - 1 - y) * row, row);
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    if (!stbi_write_png(pngPath.c_str(), size.x, size.y, 4, flipped.data(), int(row)))
    {
        error = "cannot write " + pngPath;
        return false;
    }
    return true;
}
} // namespace Engine
