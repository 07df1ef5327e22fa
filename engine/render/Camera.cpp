// Camera matrices and the world / viewport / screen conversions. The conversions are written
// out per projection so they stay exact; the projection matrix the GPU uses must agree with
// them (a test checks both).
#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Camera, "Camera");

namespace
{
// Counts up with each enabling and never back, so no two enablings share a serial.
uint64_t s_enableCounter = 0;
}

// Takes the first match in the render system's own list, not in depth order. Without a current
// world or a render system there is no camera either.
Camera* Camera::main()
{
    World* w = World::Current();
    RenderSystem* rs = w ? w->GetSystem<RenderSystem>() : nullptr;
    if (!rs) return nullptr;
    for (Camera* c : rs->Cameras())
        if (c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    return nullptr;
}

// Sorts a copy, leaving the render system's list alone. Cameras with (depth, serial) of (0, 3),
// (0, 1) and (-1, 5) come out as (-1, 5), (0, 1), (0, 3).
std::vector<Camera*> Camera::allCameras()
{
    std::vector<Camera*> out;
    World* w = World::Current();
    RenderSystem* rs = w ? w->GetSystem<RenderSystem>() : nullptr;
    if (!rs) return out;
    for (Camera* c : rs->Cameras())
        if (c->isActiveAndEnabled()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) {
                         return a->m_depth != b->m_depth ? a->m_depth < b->m_depth
                                                         : a->m_enableSerial < b->m_enableSerial;
                     });
    return out;
}

void Camera::OnEnable()
{
    // Each enabling takes a new serial, so a camera switched off and on again renders after the
    // others of its depth.
    m_enableSerial = ++s_enableCounter;
    if (World* w = World::Current()) w->GetOrCreateSystem<RenderSystem>()->AddCamera(this);
}

void Camera::OnDisable()
{
    // Uses GetSystem rather than GetOrCreateSystem: a camera going away must not bring a render
    // system into being.
    if (World* w = World::Current())
        if (RenderSystem* rs = w->GetSystem<RenderSystem>()) rs->RemoveCamera(this);
}

void Camera::Fields(FieldVisitor& f)
{
    f("m_fieldOfView", m_fieldOfView);
    f("m_orthographic", m_orthographic);
    f("m_orthographicSize", m_orthographicSize);
    f("m_nearClipPlane", m_nearClipPlane);
    f("m_farClipPlane", m_farClipPlane);
    f("m_depth", m_depth);
    f("m_cullingMask", m_cullingMask);
    f("m_clearFlags", m_clearFlags);
    f("m_backgroundColor", m_backgroundColor);
    f("m_rect", m_rect);
}

Vec2i Camera::TargetSize() const
{
    if (targetTexture) return {targetTexture->Width(), targetTexture->Height()};
    return Screen::Size();
}

// The lower bound of one pixel keeps the divisions by width and height in aspect and
// ScreenToViewportPoint defined. A rect of (0.5, 0, 0.5, 1) on 800 x 600 gives (400, 0, 400, 600).
Vec4 Camera::PixelRect() const
{
    const Vec2 t(TargetSize());
    const Vec4 r = glm::clamp(m_rect, Vec4(0), Vec4(1));
    return {r.x * t.x, r.y * t.y, std::max(1.0f, r.z * t.x), std::max(1.0f, r.w * t.y)};
}

float Camera::aspect() const
{
    const Vec4 r = PixelRect();
    return r.z / r.w;
}

// Built from position and rotation only, so the object's scale doesn't affect the view.
// worldToCameraMatrix undoes the same two steps in reverse order; change both together.
Mat4 Camera::cameraToWorldMatrix() const
{
    const Transform* t = transform();
    return glm::translate(Mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
}

Mat4 Camera::worldToCameraMatrix() const
{
    const Transform* t = transform();
    return glm::mat4_cast(glm::inverse(t->rotation())) * glm::translate(Mat4(1.0f), -t->position());
}

Mat4 Camera::projectionMatrix() const
{
    // The near plane stays above zero and the far plane beyond it, or the projection would divide
    // by zero. Near 0 and far 0 become 0.0001 and 0.0011.
    const float n = std::max(m_nearClipPlane, 1e-4f);
    const float f = std::max(m_farClipPlane, n + 1e-3f);
    if (m_orthographic)
    {
        const float h = m_orthographicSize, w = h * aspect();
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(m_fieldOfView * Math::DEG2RAD, aspect(), n, f);
}

// Goes through camera space to -1..1 and then to 0..1. With a 90 degree view and aspect 1, a point
// at x = 5, z = 10 gives nx = 0.5 and viewport x = 0.75.
Vec3 Camera::WorldToViewportPoint(const Vec3& world) const
{
    const Vec3 v = Vec3(worldToCameraMatrix() * Vec4(world, 1.0f)); // camera space, +z forward
    float nx, ny;
    if (m_orthographic)
    {
        nx = v.x / (m_orthographicSize * aspect());
        ny = v.y / m_orthographicSize;
    }
    else
    {
        const float t = std::tan(m_fieldOfView * 0.5f * Math::DEG2RAD);
        // Points behind the camera mirror through it, as a projection does.
        const float z = std::abs(v.z) < 1e-7f ? 1e-7f : v.z;
        nx = v.x / (z * t * aspect());
        ny = v.y / (z * t);
    }
    return {(nx + 1.0f) * 0.5f, (ny + 1.0f) * 0.5f, v.z};
}

// The inverse of WorldToViewportPoint, with z as the distance along the view: viewport x = 0.75 at
// z = 10, 90 degrees and aspect 1 gives camera-space x = 5 again. In perspective, z = 0 puts every
// viewport point at the camera itself.
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const
{
    const float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
    Vec3 v;
    if (m_orthographic)
        v = {nx * m_orthographicSize * aspect(), ny * m_orthographicSize, viewport.z};
    else
    {
        const float t = std::tan(m_fieldOfView * 0.5f * Math::DEG2RAD);
        v = {nx * viewport.z * t * aspect(), ny * viewport.z * t, viewport.z};
    }
    return Vec3(cameraToWorldMatrix() * Vec4(v, 1.0f));
}

// Pixels count from the corner of the target, not of the camera's rect, hence the subtraction; z
// passes through unchanged.
Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const
{
    const Vec4 r = PixelRect();
    return {(screen.x - r.x) / r.z, (screen.y - r.y) / r.w, screen.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const
{
    const Vec4 r = PixelRect();
    return {r.x + viewport.x * r.z, r.y + viewport.y * r.w, viewport.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const
{
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const
{
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const
{
    Ray r;
    r.origin = ViewportToWorldPoint({viewport, m_nearClipPlane});
    // Orthographic rays are parallel, so forward serves for all. In perspective a second point one
    // metre deeper under the same viewport position gives the direction.
    if (m_orthographic)
        r.direction = transform()->forward();
    else
        r.direction = glm::normalize(ViewportToWorldPoint({viewport, m_nearClipPlane + 1.0f}) - r.origin);
    return r;
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const
{
    // The depth of 0 is only a filler; the conversion to Vec2 drops it.
    return ViewportPointToRay(Vec2(ScreenToViewportPoint({screen, 0})));
}
} // namespace Engine
