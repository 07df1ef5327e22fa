// What the UI canvas hands the renderer each frame: textured, coloured triangles in screen
// pixels (origin bottom-left, y up), drawn in submission order (back to front) over the 3D
// scene with straight-alpha blending. Consecutive triangles with the same texture and clip
// rectangle share one draw call.
#pragma once

#include "engine/core/Math.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace Engine
{
class Texture;

struct UiVertex
{
    Vec2 position; // [px] screen, origin bottom-left
    Vec2 uv;
    Color color;
};

class UiDrawList
{
public:
    // One run of triangles that share texture and clipping.
    struct Batch
    {
        const Texture* texture = nullptr; // nullptr = white
        size_t firstVertex = 0;
        size_t vertexCount = 0;
        bool clipped = false;
        Vec4 clipRect{0}; // [px] x0, y0, x1, y1 when clipped
    };

    void Clear();
    // count is a multiple of 3; clipRect (x0, y0, x1, y1 [px]) or nullptr for none.
    void AddTriangles(const Texture* texture, const UiVertex* vertices, size_t count, const Vec4* clipRect);
    // An axis-aligned rectangle [px] as two triangles.
    void AddQuad(const Texture* texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color,
                 const Vec4* clipRect = nullptr);

    const std::vector<UiVertex>& Vertices() const { return m_vertices; }
    const std::vector<Batch>& Batches() const { return m_batches; }
    bool Empty() const { return m_vertices.empty(); }

    // The canvas system installs the builder; the render system calls it once per rendered
    // frame after the cameras, before present, with the drawable size [px].
    using OverlayBuilder = std::function<void(UiDrawList&, Vec2i screenSize)>;
    static void SetOverlayBuilder(OverlayBuilder builder);
    static const OverlayBuilder& GetOverlayBuilder();

private:
    std::vector<UiVertex> m_vertices;
    std::vector<Batch> m_batches;
};
} // namespace Engine
