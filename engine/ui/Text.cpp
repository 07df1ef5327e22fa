/*
 * Turns a string into textured glyph quads for the canvas mesh. PopulateMesh lays the text out in
 * screen pixels with the font that font() picks, keeps that layout until one of its inputs
 * changes, and converts the quads back to canvas units. PreferredSize measures at the canvas font
 * size and does not use the cached layout.
 */
#include "engine/ui/Text.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/ui/Image.h"

#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Text, "Text");

Font* Text::font() const
{
    if (!m_font.empty())
    {
        std::string error;
        if (Font* f = Font::Load(m_font, error)) return f;
        static std::string s_reported; // one message per missing font, not one per frame
        if (s_reported != m_font)
        {
            s_reported = m_font;
            Log::Error("Text {0}: {1}", name(), error);
        }
    }
    // The bold flag chooses between the two default fonts only; a loaded m_font ignores it.
    return m_bold ? Font::DefaultBold() : Font::Default();
}

Vec2 Text::PreferredSize() const
{
    const Font* f = font();
    if (!f || m_text.empty()) return {0.0f, 0.0f};
    // While the rect has no width, the text is measured unwrapped.
    if (m_wrap)
        if (const RectTransform* rt = rectTransform(); rt && rt->rect().width > 0)
            return f->MeasureWrapped(m_text, m_fontSize, rt->rect().width, m_lineSpacing);
    return f->Measure(m_text, m_fontSize);
}

void Text::PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float pixelScale)
{
    const RectTransform* rt = rectTransform();
    Font* f = font();
    if (!rt || !f || m_text.empty() || pixelScale <= 0.0f) return;
    const Rect r = rt->rect();
    const int pixelSize = std::max(1, static_cast<int>(std::lround(m_fontSize * pixelScale)));
    const Vec2 box = r.size() * pixelScale;
    LayoutCache& c = m_cache;
    if (c.text != m_text || c.pixelSize != pixelSize || c.box != box || c.align != m_alignment ||
        c.wrap != m_wrap || c.lineSpacing != m_lineSpacing || c.font != f ||
        c.revision != f->Revision(pixelSize))
    {
        c.quads = f->Layout(m_text, pixelSize, box, m_alignment, m_wrap, m_lineSpacing);
        c.text = m_text;
        c.pixelSize = pixelSize;
        c.box = box;
        c.align = m_alignment;
        c.wrap = m_wrap;
        c.lineSpacing = m_lineSpacing;
        c.font = f;
        // Laying out may add glyphs and grow the atlas: read the revision afterwards.
        c.revision = f->Revision(pixelSize);
    }
    texture = f->Atlas(pixelSize);
    // Quads are in pixels: at pixelScale 1.5 a font size of 40 is laid out at 60 px, and an offset
    // of 30 px becomes 20 canvas units.
    const float inv = 1.0f / pixelScale;
    for (const Font::GlyphQuad& q : c.quads)
        UiMesh::AddQuad(out, r.min() + q.min * inv, r.min() + q.max * inv, q.uvMin, q.uvMax);
}
} // namespace Engine
