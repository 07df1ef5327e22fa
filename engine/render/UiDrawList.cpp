// Collects the UI's triangles into runs that share texture and clipping.
#include "engine/render/UiDrawList.h"

namespace Engine
{
namespace
{
UiDrawList::OverlayBuilder& Builder()
{
    static UiDrawList::OverlayBuilder builder;
    return builder;
}
} // namespace

void UiDrawList::Clear()
{
    m_vertices.clear();
    m_batches.clear();
}

void UiDrawList::AddTriangles(const Texture* texture, const UiVertex* vertices, size_t count,
                              const Vec4* clipRect)
{
    count -= count % 3; // a partial triangle would shift every later one
    if (count == 0 || vertices == nullptr) return;
    const bool clipped = clipRect != nullptr;
    const Vec4 clip = clipped ? *clipRect : Vec4(0);
    // Only the last batch is compared, because merging with an earlier one would change the
    // drawing order: textures A, B, A make three batches. Clip rectangles count only when clipping
    // is on.
    if (m_batches.empty() || m_batches.back().texture != texture || m_batches.back().clipped != clipped ||
        (clipped && m_batches.back().clipRect != clip))
    {
        Batch b;
        b.texture = texture;
        // Taken before the vertices are appended, so it indexes the first one of this batch.
        b.firstVertex = m_vertices.size();
        b.clipped = clipped;
        b.clipRect = clip;
        m_batches.push_back(b);
    }
    m_vertices.insert(m_vertices.end(), vertices, vertices + count);
    m_batches.back().vertexCount += count;
}

void UiDrawList::AddQuad(const Texture* texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color,
                         const Vec4* clipRect)
{
    // There are no indices, so the two triangles repeat the min and max corners they share along
    // the diagonal.
    const UiVertex v[6] = {
        {{min.x, min.y}, {uvMin.x, uvMin.y}, color}, {{max.x, min.y}, {uvMax.x, uvMin.y}, color},
        {{max.x, max.y}, {uvMax.x, uvMax.y}, color}, {{min.x, min.y}, {uvMin.x, uvMin.y}, color},
        {{max.x, max.y}, {uvMax.x, uvMax.y}, color}, {{min.x, max.y}, {uvMin.x, uvMax.y}, color},
    };
    AddTriangles(texture, v, 6, clipRect);
}

void UiDrawList::SetOverlayBuilder(OverlayBuilder builder)
{
    Builder() = std::move(builder);
}

// Returns a reference to the shared builder, so a later SetOverlayBuilder also changes what an
// earlier caller still refers to.
const UiDrawList::OverlayBuilder& UiDrawList::GetOverlayBuilder()
{
    return Builder();
}
} // namespace Engine
