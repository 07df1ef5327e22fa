// Shadow map fitting.
#include "engine/render/Shadows.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Engine
{
bool FitShadowView(const RenderView& camera, const Vec3& lightForward, const ShadowFit& fit, RenderView& out)
{
    if (glm::length(lightForward) < 1e-6f || fit.mapSize <= 0) return false;
    const Vec3 dir = glm::normalize(lightForward);
    const Mat4 inv = glm::inverse(camera.projection * camera.view);
    const auto unproject = [&](float x, float y, float z)
    {
        const Vec4 p = inv * Vec4(x, y, z, 1.0f);
        return Vec3(p) / p.w;
    };
    // The four edges of the view, each cut by the ground, by the casters' top and by the
    // distance limit, counted from where the view's centre meets the ground (a high camera
    // sees no ground within a few metres of itself).
    const Vec3 eye = unproject(0, 0, -1);
    const Vec3 ahead = glm::normalize(unproject(0, 0, 1) - eye);
    const float limit =
        ahead.y < -1e-3f && eye.y > 0 ? eye.y / -ahead.y + fit.maxDistance * 0.5f : fit.maxDistance;
    std::vector<Vec3> points;
    for (const Vec2 c : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1)})
    {
        const Vec3 a = unproject(c.x, c.y, -1.0f);
        Vec3 b = unproject(c.x, c.y, 1.0f);
        if (glm::length(b - a) > limit) b = a + glm::normalize(b - a) * limit;
        for (const float h : {0.0f, fit.casterHeight})
        {
            // The part of the edge that lies between the ground and h.
            const float lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
            if (hi < 0.0f || lo > h) continue;
            const float dy = b.y - a.y;
            float t0 = 0, t1 = 1;
            if (std::abs(dy) > 1e-6f)
            {
                t0 = std::clamp((0.0f - a.y) / dy, 0.0f, 1.0f);
                t1 = std::clamp((h - a.y) / dy, 0.0f, 1.0f);
            }
            points.push_back(a + (b - a) * t0);
            points.push_back(a + (b - a) * t1);
        }
        // A descending edge the limit cut above the ground: the ground up to the limit lies
        // under its end.
        if (b.y > 0 && b.y < a.y)
        {
            points.push_back({b.x, 0.0f, b.z});
            points.push_back({b.x, std::min(b.y, fit.casterHeight), b.z});
        }
    }
    if (points.empty()) return false;

    // Light space: +z along the light; up is any axis across it.
    const Vec3 up = std::abs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Vec3 right = glm::normalize(glm::cross(up, dir));
    const Vec3 lightUp = glm::cross(dir, right);
    Mat4 view(1.0f);
    view[0] = Vec4(right.x, lightUp.x, dir.x, 0);
    view[1] = Vec4(right.y, lightUp.y, dir.y, 0);
    view[2] = Vec4(right.z, lightUp.z, dir.z, 0);
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Vec3& p : points)
    {
        const Vec3 l = Vec3(view * Vec4(p, 1.0f));
        lo = glm::min(lo, l);
        hi = glm::max(hi, l);
    }
    // Square texels over the larger side; both sides and the corner snap to whole texels.
    const float side = std::max(hi.x - lo.x, hi.y - lo.y) + 1.0f;
    const float texel = std::ceil(side) / float(fit.mapSize);
    const float size = texel * float(fit.mapSize);
    const Vec2 centre = (Vec2(lo) + Vec2(hi)) * 0.5f;
    const Vec2 corner = glm::floor((centre - Vec2(size * 0.5f)) / texel) * texel;
    // Casters between the light and the footprint stand up to casterHeight above it.
    const float nearZ = lo.z - fit.casterHeight * 2.0f - 2.0f, farZ = hi.z + 1.0f;

    out = RenderView{};
    out.view = view;
    out.projection = glm::orthoLH_NO(corner.x, corner.x + size, corner.y, corner.y + size, nearZ, farZ);
    out.forward = dir;
    out.position =
        Vec3(glm::inverse(view) * Vec4(corner.x + size * 0.5f, corner.y + size * 0.5f, nearZ, 1.0f));
    out.orthographic = true;
    out.cullingMask = camera.cullingMask;
    out.pixelSize = {fit.mapSize, fit.mapSize};
    return true;
}

Mat4 ShadowTextureMatrix(const RenderView& light)
{
    // Clip space [-1, 1] to texture space [0, 1].
    const Mat4 bias = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    return bias * light.projection * light.view;
}
} // namespace Engine
