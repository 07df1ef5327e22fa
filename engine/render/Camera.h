// Cameras: perspective (vertical field of view [degrees]) or orthographic (size = half the view
// height [m]), looking along their object's +z. They render by depth (lowest first) into the
// screen or their target texture, draw the layers in their culling mask and convert between
// world, viewport (0-1) and screen space ([px], origin bottom-left).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <memory>
#include <vector>

namespace Engine
{
class Texture;

enum class CameraClearFlags
{
    Skybox,     // the render settings' sky colour
    SolidColor, // the background colour
    Depth,      // keep colour, clear depth
    Nothing
};
TOLLBROOK_ENUM(CameraClearFlags, {"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3})

struct Ray
{
    Vec3 origin{0};
    Vec3 direction{0, 0, 1}; // unit
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Behaviour
{
public:
    // The first enabled camera tagged "MainCamera"; nullptr when there is none.
    static Camera* main();
    // Enabled cameras in the order they render (depth, then enabling order).
    static std::vector<Camera*> allCameras();

    float m_fieldOfView = 60.0f; // [degrees, vertical]
    bool m_orthographic = false;
    float m_orthographicSize = 5.0f; // [m] half the view height
    float m_nearClipPlane = 0.3f;    // [m]
    float m_farClipPlane = 1000.0f;  // [m]
    float m_depth = 0.0f;
    LayerMask m_cullingMask = LayerMask::Everything();
    CameraClearFlags m_clearFlags = CameraClearFlags::Skybox;
    Color m_backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
    Vec4 m_rect{0, 0, 1, 1}; // viewport (x, y, width, height) in 0-1 of the target
    // Renders into this texture instead of the screen (Texture::CreateRenderTarget).
    std::shared_ptr<Texture> targetTexture;

    // [px] of the target (texture or screen).
    Vec2i TargetSize() const;
    // [px] (x, y, width, height) inside the target.
    Vec4 PixelRect() const;
    int pixelWidth() const { return int(PixelRect().z); }
    int pixelHeight() const { return int(PixelRect().w); }
    float aspect() const;

    Mat4 worldToCameraMatrix() const;
    Mat4 cameraToWorldMatrix() const;
    Mat4 projectionMatrix() const;
    Mat4 ViewProjection() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Screen points: x, y [px], z = distance in front of the camera along its forward [m].
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // Viewport points: x, y in 0-1 of the camera's rect, z as above.
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    // From the near plane through the point.
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
    void Fields(FieldVisitor& f) override;

    // Enabling order, for a stable render order among equal depths.
    uint64_t EnableSerial() const { return m_enableSerial; }

private:
    uint64_t m_enableSerial = 0;
};
} // namespace Engine
