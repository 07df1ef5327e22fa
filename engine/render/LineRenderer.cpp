// Camera-facing strips for lines and trails.
#include "engine/render/LineRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderList.h"

#include <cmath>

namespace Engine
{
// Turns lists of points into triangles for a RenderList. Both renderers work the same way in Emit:
// test the world bounds against the list, build parallel arrays of points, widths and colours,
// then pass them to EmitStrip, which alone knows about the view. A line takes its points from its
// stored positions, while a trail records its own in OnLateUpdate and only reads them when
// drawing.
TOLLBROOK_REGISTER_COMPONENT(LineRenderer, "LineRenderer");
TOLLBROOK_REGISTER_COMPONENT(TrailRenderer, "TrailRenderer");

// The three arrays run in parallel: widths and colors need an entry for each point, since they are
// read with the point's index unchecked.
void EmitStrip(RenderList& list, const Material* material, const std::vector<Vec3>& pts,
               const std::vector<float>& widths, const std::vector<Color>& colors, bool loop, int capVertices)
{
    const size_t n = pts.size();
    // A single point has no direction to build a strip along.
    if (n < 2 || !material) return;
    const RenderView& view = list.View();
    const size_t segments = loop ? n : n - 1;
    std::vector<Vec3> left(n), right(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The tangent at an inner point spans both neighbours, which turns the joint halfway: for
        // (0,0,0), (1,0,0), (1,1,0) the middle one gets (1,1,0). An open end uses itself as the
        // missing neighbour, a loop wraps round.
        const Vec3 prev = i > 0 ? pts[i - 1] : (loop ? pts[n - 1] : pts[i]);
        const Vec3 next = i + 1 < n ? pts[i + 1] : (loop ? pts[0] : pts[i]);
        Vec3 tangent = next - prev;
        // Coinciding neighbours give no direction, so an arbitrary one keeps the normalize below
        // from dividing by zero.
        if (glm::length(tangent) < 1e-6f) tangent = Vec3(1, 0, 0);
        // Orthographic view rays are parallel, so one direction serves every point; in perspective
        // it differs per point.
        const Vec3 toCamera = view.orthographic ? -view.forward : view.position - pts[i];
        Vec3 side = glm::cross(tangent, toCamera);
        // A segment pointing straight at the camera has no visible width; any side will do.
        if (glm::length(side) < 1e-6f) side = glm::cross(tangent, Vec3(0, 1, 0));
        if (glm::length(side) < 1e-6f) side = Vec3(1, 0, 0);
        // Half the width to each side: a width of 0.2 puts the two edges 0.2 apart.
        side = glm::normalize(side) * (widths[i] * 0.5f);
        left[i] = pts[i] - side;
        right[i] = pts[i] + side;
    }
    std::vector<DynamicVertex> tris;
    tris.reserve(segments * 6);
    Vec3 centre(0);
    for (size_t s = 0; s < segments; ++s)
    {
        // Vertices are made per segment, not shared, so a loop can close with u = 1 at point 0.
        // With 4 points the last segment has a = 3, b = 0 and u from 0.75 to 1.
        const size_t a = s, b = (s + 1) % n;
        const float ua = float(s) / float(segments), ub = float(s + 1) / float(segments);
        const DynamicVertex la{left[a], {ua, 0}, colors[a]}, ra{right[a], {ua, 1}, colors[a]};
        const DynamicVertex lb{left[b], {ub, 0}, colors[b]}, rb{right[b], {ub, 1}, colors[b]};
        tris.insert(tris.end(), {la, ra, rb, la, rb, lb});
    }
    // Round caps: a half disc in the strip's plane beyond each open end.
    if (!loop && capVertices > 0)
        for (const size_t end : {size_t(0), n - 1})
        {
            const Vec3 p = pts[end];
            const Vec3 side = (right[end] - left[end]) * 0.5f;
            const float r = glm::length(side);
            // A strip that tapers to zero width needs no cap there.
            if (r < 1e-7f) continue;
            const Vec3 toCamera = view.orthographic ? -view.forward : view.position - p;
            Vec3 out = glm::cross(side, toCamera);
            const Vec3 away = end == 0 ? pts[0] - pts[1] : pts[n - 1] - pts[n - 2];
            if (glm::length(out) < 1e-7f) continue;
            out = glm::normalize(out) * r;
            // The cross product's sign depends on the view, so the cap is flipped to bulge away
            // from the strip.
            if (glm::dot(out, away) < 0) out = -out;
            // The extra vertices split the half circle: 3 of them make 4 triangles of 45 degrees
            // each.
            const int steps = capVertices + 1;
            Vec3 prev = p + side;
            for (int k = 1; k <= steps; ++k)
            {
                // The arc starts on the right edge (angle 0), is furthest out at 90 degrees and
                // ends on the left edge.
                const float a = Math::PI * float(k) / float(steps);
                const Vec3 q = p + side * std::cos(a) + out * std::sin(a);
                tris.insert(tris.end(), {DynamicVertex{p, {0.5f, 0.5f}, colors[end]},
                                         DynamicVertex{prev, {0.5f, 0.5f}, colors[end]},
                                         DynamicVertex{q, {0.5f, 0.5f}, colors[end]}});
                prev = q;
            }
        }
    for (const Vec3& p : pts)
        centre += p;
    list.AddTriangles(material, nullptr, tris.data(), tris.size(), centre / float(n));
}

// ---- LineRenderer ----

void LineRenderer::SetPosition(int index, const Vec3& p)
{
    // An index outside the current count is ignored; the list grows through SetPositionCount or
    // SetPositions.
    if (index >= 0 && index < positionCount()) m_positions[size_t(index)] = p;
}

Vec3 LineRenderer::GetPosition(int index) const
{
    return index >= 0 && index < positionCount() ? m_positions[size_t(index)] : Vec3(0);
}

std::vector<Vec3> LineRenderer::WorldPoints() const
{
    if (m_useWorldSpace) return m_positions;
    std::vector<Vec3> out;
    out.reserve(m_positions.size());
    const Mat4 m = transform()->localToWorldMatrix();
    for (const Vec3& p : m_positions)
        out.push_back(Vec3(m * Vec4(p, 1)));
    return out;
}

void LineRenderer::Emit(RenderList& list)
{
    Bounds bounds;
    if (!WorldBounds(bounds) || !list.Visible(bounds)) return;
    const std::vector<Vec3> pts = WorldPoints();
    const size_t n = pts.size();
    std::vector<float> widths(n);
    std::vector<Color> colors(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The blend goes by index, not by distance: three points get 0, 0.5 and 1 however they are
        // spaced.
        const float t = n > 1 ? float(i) / float(n - 1) : 0.0f;
        widths[i] = Math::Lerp(m_startWidth, m_endWidth, t);
        colors[i] = Color::Lerp(m_startColor, m_endColor, t);
    }
    EmitStrip(list, DrawMaterial(), pts, widths, colors, m_loop, m_numCapVertices);
}

bool LineRenderer::WorldBounds(Bounds& out) const
{
    const std::vector<Vec3> pts = WorldPoints();
    if (pts.empty()) return false;
    // Starting from the first point keeps the world origin out of the box.
    out.center = pts[0];
    out.extents = Vec3(0);
    for (const Vec3& p : pts)
        out.Encapsulate(p);
    // The strip reaches only half its width from a point, so the full larger width covers edges
    // and caps.
    out.extents += Vec3(std::max(m_startWidth, m_endWidth));
    return true;
}

void LineRenderer::Fields(FieldVisitor& f)
{
    f("m_positions", m_positions);
    f("m_useWorldSpace", m_useWorldSpace);
    f("m_loop", m_loop);
    f("m_startWidth", m_startWidth);
    f("m_endWidth", m_endWidth);
    f("m_startColor", m_startColor);
    f("m_endColor", m_endColor);
    f("m_numCapVertices", m_numCapVertices);
    f("m_material", m_material);
    ShadowFields(f);
    // The material read into the field must also be handed to the base renderer.
    if (f.IsReading() && m_material) SetSharedMaterial(m_material.Shared());
}

// ---- TrailRenderer ----

void TrailRenderer::OnEnable()
{
    Renderer::OnEnable();
    // Old points would otherwise join the place of disabling to the new one.
    m_points.clear();
}

void TrailRenderer::OnLateUpdate()
{
    const double now = Time::GameTime();
    // Points are in time order, so checking the front is enough. This runs before the m_emitting
    // test so that a stopped trail still fades away.
    while (!m_points.empty() && now - m_points.front().time > double(m_time))
        m_points.pop_front();
    if (!m_emitting) return;
    const Vec3 p = transform()->position();
    // Distance counts from the last recorded point, so slow movement adds up: at 0.04 per frame
    // and a minimum of 0.1, the third frame records.
    if (m_points.empty() || glm::length(p - m_points.back().position) >= m_minVertexDistance)
        m_points.push_back({p, now});
}

void TrailRenderer::Emit(RenderList& list)
{
    Bounds bounds;
    if (!WorldBounds(bounds) || !list.Visible(bounds)) return;
    // The head follows the object even between recorded points.
    std::vector<Vec3> pts;
    std::vector<float> widths;
    std::vector<Color> colors;
    const double now = Time::GameTime();
    const auto add = [&](const Vec3& p, double time)
    {
        // Age 0 gives the start values and age 1 the end values; with widths 0.5 to 0 and a
        // lifetime of 5, a point 2.5 s old is 0.25 wide.
        const float age = m_time > 0 ? float((now - time) / double(m_time)) : 1.0f;
        const float t = Math::Clamp01(age);
        pts.push_back(p);
        widths.push_back(Math::Lerp(m_startWidth, m_endWidth, t));
        colors.push_back(Color::Lerp(m_startColor, m_endColor, t));
    };
    // The head goes in first, so pts.back() is valid in the loop below.
    add(transform()->position(), now);
    // Walks from newest to oldest, away from the head, and leaves out points that coincide with
    // the one before, such as one just recorded at the head.
    for (auto it = m_points.rbegin(); it != m_points.rend(); ++it)
        if (glm::length(it->position - pts.back()) > 1e-5f) add(it->position, it->time);
    EmitStrip(list, DrawMaterial(), pts, widths, colors, false);
}

bool TrailRenderer::WorldBounds(Bounds& out) const
{
    // The object's position is always included, so there are bounds even with no recorded points;
    // EmitStrip then drops the lone head.
    out.center = transform()->position();
    out.extents = Vec3(0);
    for (const Point& p : m_points)
        out.Encapsulate(p.position);
    out.extents += Vec3(std::max(m_startWidth, m_endWidth));
    return true;
}

void TrailRenderer::Fields(FieldVisitor& f)
{
    f("m_time", m_time);
    f("m_minVertexDistance", m_minVertexDistance);
    f("m_startWidth", m_startWidth);
    f("m_endWidth", m_endWidth);
    f("m_startColor", m_startColor);
    f("m_endColor", m_endColor);
    f("m_emitting", m_emitting);
    f("m_material", m_material);
    ShadowFields(f);
    if (f.IsReading() && m_material) SetSharedMaterial(m_material.Shared());
}
} // namespace Engine
