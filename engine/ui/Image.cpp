// Image meshes: simple, nine-sliced, linear fill and radial fill (a fan from the fill centre
// to the rectangle's edge, through every corner the sector covers).
#include "engine/ui/Image.h"

#include "engine/core/Registry.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Image, "Image");
TOLLBROOK_REGISTER_COMPONENT(RawImage, "RawImage");

namespace UiMesh
{
// Appends two triangles as six separate vertices that share the min-max diagonal; what out already
// holds stays, so several quads can build one mesh.
void AddQuad(std::vector<UiVertex>& out, Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, Color c)
{
    const UiVertex a{{mn.x, mn.y}, {uvMin.x, uvMin.y}, c}, b{{mx.x, mn.y}, {uvMax.x, uvMin.y}, c},
        d{{mx.x, mx.y}, {uvMax.x, uvMax.y}, c}, e{{mn.x, mx.y}, {uvMin.x, uvMax.y}, c};
    out.insert(out.end(), {a, b, d, a, d, e});
}
} // namespace UiMesh

namespace
{
// The point where a ray from c (inside the unit square) at `angle` [rad] leaves the square.
Vec2 RayToUnitSquare(Vec2 c, float angle)
{
    // With a unit direction t is a distance: each side the ray heads towards proposes one and the
    // smallest wins. From (0.5, 0.5) at 0 rad, t = 0.5 gives (1, 0.5). Components near zero are
    // skipped, as dividing by them would blow up.
    const Vec2 d(std::cos(angle), std::sin(angle));
    float t = 1e30f;
    if (d.x > 1e-6f) t = std::min(t, (1.0f - c.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -c.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1.0f - c.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -c.y / d.y);
    if (t > 1e29f) t = 0.0f;
    return glm::clamp(c + d * t, Vec2(0.0f), Vec2(1.0f));
}

// The filled sector as a fan in unit-square coordinates.
void RadialFan(Vec2 centre, float startDeg, float sweepDeg, bool clockwise, std::vector<Vec2>& boundary)
{
    const float dir = clockwise ? -1.0f : 1.0f;
    const float a0 = startDeg * Math::DEG2RAD, sweep = sweepDeg * Math::DEG2RAD;
    // Both ends of the sector are in from the start. Corners between them must join, or the
    // straight edge from one side of the square to the next would cut the corner off.
    std::vector<float> deltas = {0.0f, sweep};
    const Vec2 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (Vec2 k : corners)
    {
        const Vec2 v = k - centre;
        // In a quarter fill the centre is itself a corner, and a zero vector has no angle.
        if (glm::length(v) < 1e-5f) continue;
        // Angle from the start in the fill direction, wrapped to [0, 2 pi). With centre (0.5,
        // 0.5), a clockwise start at 270 degrees and a sweep of 90, corner (0, 0) lies at -135:
        // 405 wraps to 45, so it is kept.
        float delta = (std::atan2(v.y, v.x) - a0) * dir;
        delta = std::fmod(delta, 2.0f * Math::PI);
        if (delta < 0) delta += 2.0f * Math::PI;
        // The margins drop a corner lying on an end of the sector, which would repeat a point and
        // add an empty triangle.
        if (delta > 1e-5f && delta < sweep - 1e-5f) deltas.push_back(delta);
    }
    std::sort(deltas.begin(), deltas.end());
    boundary.clear();
    for (float d : deltas)
        boundary.push_back(RayToUnitSquare(centre, a0 + d * dir));
}
} // namespace

void Image::SetFillAmount(float amount)
{
    m_fillAmount = std::clamp(amount, 0.0f, 1.0f);
}

Vec2 Image::PreferredSize() const
{
    if (const Sprite* s = m_sprite.Get()) return s->size();
    return {-1.0f, -1.0f};
}

void Image::SetNativeSize()
{
    if (RectTransform* rt = rectTransform(); rt && m_sprite)
    {
        rt->SetSizeWithCurrentAnchors(0, m_sprite->size().x);
        rt->SetSizeWithCurrentAnchors(1, m_sprite->size().y);
    }
}

void Image::PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float)
{
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    const Sprite* sprite = m_sprite.Get();
    texture = sprite ? sprite->texture() : nullptr;
    const Vec2 uv0 = sprite ? sprite->uvMin() : Vec2(0.0f), uv1 = sprite ? sprite->uvMax() : Vec2(1.0f);
    const Color white = Color::White();

    // Shrinks one side about the centre. A 200 x 100 sprite in a 100 x 100 rectangle has aspect 2,
    // so the height becomes 50, with 25 free above and below.
    if (m_preserveAspect && sprite && sprite->size().x > 0 && sprite->size().y > 0 &&
        m_type != ImageType::Sliced)
    {
        const float aspect = sprite->size().x / sprite->size().y;
        const Vec2 c = r.center();
        Vec2 sz = r.size();
        if (sz.x / std::max(sz.y, 1e-6f) > aspect)
            sz.x = sz.y * aspect;
        else
            sz.y = sz.x / aspect;
        r = Rect(c.x - sz.x * 0.5f, c.y - sz.y * 0.5f, sz.x, sz.y);
    }

    // Without a sprite or a border, a sliced image falls through to the plain quad below.
    if (m_type == ImageType::Sliced && sprite && sprite->border() != Vec4(0.0f))
    {
        // Borders keep their size; the middle stretches. A rect smaller than the borders
        // shrinks them in proportion.
        Vec4 b = sprite->border();
        const Vec2 ssz = sprite->size();
        // With borders of 20 left and right and a width of 30, sx = 0.75: each border gets 15 and
        // the middle column, left without width, is skipped in the loop.
        const float sx = (b.x + b.z) > r.width ? r.width / (b.x + b.z) : 1.0f;
        const float sy = (b.y + b.w) > r.height ? r.height / (b.y + b.w) : 1.0f;
        const float xs[4] = {r.x, r.x + b.x * sx, r.x + r.width - b.z * sx, r.x + r.width};
        const float ys[4] = {r.y, r.y + b.y * sy, r.y + r.height - b.w * sy, r.y + r.height};
        const Vec2 du = uv1 - uv0;
        const float us[4] = {uv0.x, uv0.x + du.x * b.x / ssz.x, uv1.x - du.x * b.z / ssz.x, uv1.x};
        const float vs[4] = {uv0.y, uv0.y + du.y * b.y / ssz.y, uv1.y - du.y * b.w / ssz.y, uv1.y};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    UiMesh::AddQuad(out, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]},
                                    {us[i + 1], vs[j + 1]}, white);
        return;
    }

    if (m_type != ImageType::Filled || m_fillAmount >= 1.0f)
    {
        UiMesh::AddQuad(out, r.min(), r.max(), uv0, uv1, white);
        return;
    }
    if (m_fillAmount <= 0.0f) return;

    // Unit-square coordinates map to both the rect and the uv rectangle.
    auto toPos = [&](Vec2 u) { return r.min() + u * r.size(); };
    // Position and uv share the same u, so a linear fill crops the sprite instead of squeezing it.
    auto toUv = [&](Vec2 u) { return uv0 + u * (uv1 - uv0); };
    const float a = m_fillAmount;
    if (m_fillMethod == FillMethod::Horizontal || m_fillMethod == FillMethod::Vertical)
    {
        Vec2 u0(0.0f), u1(1.0f);
        const int axis = m_fillMethod == FillMethod::Horizontal ? 0 : 1;
        // Origin 1 fills from the far end: a = 0.25 covers 0.75 to 1. Other values act as 0.
        if (m_fillOrigin == 1)
            u0[axis] = 1.0f - a;
        else
            u1[axis] = a;
        UiMesh::AddQuad(out, toPos(u0), toPos(u1), toUv(u0), toUv(u1), white);
        return;
    }

    Vec2 centre(0.5f);
    float total = 360.0f, start = 0.0f;
    // Wraps negative origins too, so the table lookups stay in range: -1 becomes 3, 5 becomes 1.
    const int o = ((m_fillOrigin % 4) + 4) % 4;
    if (m_fillMethod == FillMethod::Radial360)
    {
        static const float dirs[4] = {270.0f, 0.0f, 90.0f, 180.0f}; // Bottom, Right, Top, Left
        start = dirs[o];
    }
    else if (m_fillMethod == FillMethod::Radial180)
    {
        static const Vec2 centres[4] = {{0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 1.0f}, {1.0f, 0.5f}};
        static const float inward[4] = {90.0f, 0.0f, 270.0f, 180.0f};
        centre = centres[o];
        total = 180.0f;
        // Starts a quarter turn off the inward direction so the sweep crosses the inside half:
        // from the bottom, clockwise runs from 180 degrees to 0.
        start = inward[o] + (m_fillClockwise ? 90.0f : -90.0f);
    }
    else
    {
        static const Vec2 centres[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        static const float diagonal[4] = {45.0f, -45.0f, 225.0f, 135.0f};
        centre = centres[o];
        total = 90.0f;
        start = diagonal[o] + (m_fillClockwise ? 45.0f : -45.0f);
    }
    std::vector<Vec2> boundary;
    RadialFan(centre, start, total * a, m_fillClockwise, boundary);
    const UiVertex c{toPos(centre), toUv(centre), white};
    // Neighbouring boundary points form a triangle with the centre, so n points give n - 1
    // triangles, wound in the fill direction.
    for (size_t i = 0; i + 1 < boundary.size(); ++i)
    {
        const Vec2 p = boundary[i], q = boundary[i + 1];
        out.push_back(c);
        out.push_back({toPos(p), toUv(p), white});
        out.push_back({toPos(q), toUv(q), white});
    }
}

// ---- RawImage ----
const Texture* RawImage::texture() const
{
    return m_texture.Get();
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture)
{
    m_texture = AssetRef<Texture>(std::move(texture));
}

void RawImage::PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float)
{
    const RectTransform* rt = rectTransform();
    if (!rt) return;
    const Rect r = rt->rect();
    texture = m_texture.Get();
    UiMesh::AddQuad(out, r.min(), r.max(), Vec2(m_uvRect.x, m_uvRect.y),
                    Vec2(m_uvRect.x + m_uvRect.z, m_uvRect.y + m_uvRect.w));
}
} // namespace Engine
