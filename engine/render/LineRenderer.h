// Lines and trails drawn as camera-facing strips (GL has no wide lines): each point gets two
// vertices offset across the line, perpendicular to both the line and the view direction.
#pragma once

#include "engine/core/Fields.h"
#include "engine/render/Renderer.h"

#include <deque>
#include <vector>

namespace Engine
{
// Appends the strip through `points` (world) with per-point widths [m] and colours, facing
// the list's view, with round caps of `capVertices` extra vertices at open ends. Shared by
// lines and trails.
void EmitStrip(RenderList& list, const Material* material, const std::vector<Vec3>& points,
               const std::vector<float>& widths, const std::vector<Color>& colors, bool loop,
               int capVertices = 0);

class LineRenderer final : public Renderer
{
public:
    std::vector<Vec3> m_positions;
    bool m_useWorldSpace = true; // else the positions are in the object's local space
    bool m_loop = false;
    float m_startWidth = 0.1f; // [m]
    float m_endWidth = 0.1f;   // [m]
    Color m_startColor = Color::White();
    Color m_endColor = Color::White();
    int m_numCapVertices = 0;      // round ends: vertices per half disc (0 = square ends)
    AssetRef<Material> m_material; // optional; the Line shader otherwise

    int positionCount() const { return int(m_positions.size()); }
    void SetPositionCount(int n) { m_positions.resize(size_t(std::max(0, n))); }
    void SetPosition(int index, const Vec3& p);
    Vec3 GetPosition(int index) const;
    void SetPositions(const std::vector<Vec3>& positions) { m_positions = positions; }

    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

protected:
    const char* DefaultShader() const override { return "Line"; }

private:
    std::vector<Vec3> WorldPoints() const;
};

// A strip behind a moving object: a point is added when the object has moved at least
// m_minVertexDistance, and points older than m_time [s, game time] fall away. Points are
// recorded in the late update, so rendering never changes what a run does.
class TrailRenderer final : public Renderer
{
public:
    float m_time = 5.0f;              // [s] lifetime of a point
    float m_minVertexDistance = 0.1f; // [m]
    float m_startWidth = 0.5f;        // [m] at the head
    float m_endWidth = 0.0f;          // [m] at the tail
    Color m_startColor = Color::White();
    Color m_endColor{1, 1, 1, 0};
    bool m_emitting = true;
    AssetRef<Material> m_material;

    void Clear() { m_points.clear(); }
    int positionCount() const { return int(m_points.size()); }

    void OnEnable() override;
    void OnLateUpdate() override;
    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

protected:
    const char* DefaultShader() const override { return "Line"; }

private:
    struct Point
    {
        Vec3 position;
        double time; // [s, game time] when recorded
    };
    std::deque<Point> m_points; // oldest first
};
} // namespace Engine
