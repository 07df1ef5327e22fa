// World-space text: font layout turned into camera-independent quads in the object's plane.
#include "engine/text/WorldText.h"

#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/RenderList.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(WorldText, "WorldText");

// The layout box in atlas pixels. Both sides of m_boxSize must be positive for it to count; with
// one side at 0 the unwrapped text's own size is used. A 2 x 0.5 m box at 100 pixels per unit
// gives 200 x 50.
Vec2 WorldText::Box(const Font& font) const
{
    const float ppu = m_pixelsPerUnit > 0 ? m_pixelsPerUnit : 100.0f;
    if (m_boxSize.x > 0 && m_boxSize.y > 0) return m_boxSize * ppu;
    return font.Measure(m_text, m_fontSize);
}

// Goes through Box so bounds and drawing share one size; a set m_boxSize comes back as it is,
// whatever the text.
Vec2 WorldText::Size() const
{
    const Font* font = GetFont();
    if (!font) return {0, 0};
    const float ppu = m_pixelsPerUnit > 0 ? m_pixelsPerUnit : 100.0f;
    return Box(*font) / ppu;
}

bool WorldText::WorldBounds(Bounds& out) const
{
    const Vec2 s = Size();
    Bounds local;
    // Half the size on each side of the pivot, matching the centring in Emit, plus a little depth
    // so the flat text has a volume.
    local.extents = Vec3(s * 0.5f, 0.01f);
    out = TransformBounds(local, transform()->localToWorldMatrix());
    return true;
}

void WorldText::Emit(RenderList& list)
{
    Font* font = GetFont();
    const Material* mat = DrawMaterial();
    Bounds bounds;
    // Culling comes before Layout, so text out of view costs no quads.
    if (!font || !mat || m_text.empty() || !WorldBounds(bounds) || !list.Visible(bounds)) return;
    const bool wrap = m_boxSize.x > 0 && m_boxSize.y > 0;
    const Vec2 box = Box(*font);
    // Laid out anew on each call, so no quads are kept that a changed Revision would make stale.
    const auto quads = font->Layout(m_text, m_fontSize, box, m_alignment, wrap, m_lineSpacing);
    const Texture* atlas = font->Atlas(m_fontSize);
    const float k = 1.0f / (m_pixelsPerUnit > 0 ? m_pixelsPerUnit : 100.0f);
    // For a 200 x 50 box and k = 0.01 this is (-1, -0.25), and pixel (200, 50) lands on (1, 0.25).
    const Vec2 origin = -box * 0.5f * k; // [m] the box is centred on the pivot
    const Mat4 m = transform()->localToWorldMatrix();
    const auto p = [&](float x, float y) { return Vec3(m * Vec4(origin.x + x * k, origin.y + y * k, 0, 1)); };
    std::vector<DynamicVertex> tris;
    tris.reserve(quads.size() * 6);
    for (const Font::GlyphQuad& q : quads)
    {
        const DynamicVertex a{p(q.min.x, q.min.y), {q.uvMin.x, q.uvMin.y}, m_color};
        const DynamicVertex b{p(q.max.x, q.min.y), {q.uvMax.x, q.uvMin.y}, m_color};
        const DynamicVertex c{p(q.max.x, q.max.y), {q.uvMax.x, q.uvMax.y}, m_color};
        const DynamicVertex d{p(q.min.x, q.max.y), {q.uvMin.x, q.uvMax.y}, m_color};
        tris.insert(tris.end(), {a, b, c, a, c, d});
    }
    list.AddTriangles(mat, atlas, tris.data(), tris.size(), Vec3(m[3]));
}

void WorldText::Fields(FieldVisitor& f)
{
    f("m_text", m_text);
    f("m_fontSize", m_fontSize);
    f("m_pixelsPerUnit", m_pixelsPerUnit);
    f("m_color", m_color);
    f("m_alignment", m_alignment);
    f("m_boxSize", m_boxSize);
    f("m_bold", m_bold);
    f("m_lineSpacing", m_lineSpacing);
    f("m_material", m_sharedAsset);
    ShadowFields(f);
    // Fields serves reading and writing alike; only a read hands the material on to the renderer.
    if (f.IsReading() && m_sharedAsset) SetSharedMaterial(m_sharedAsset.Shared());
}
} // namespace Engine
