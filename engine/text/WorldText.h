// Text in the world (labels over buildings, floating numbers): a string laid out with a Font
// in the object's x-y plane, readable from a camera looking along +z, centred on the pivot by
// its alignment. Glyphs come from the atlas at m_fontSize pixels; m_pixelsPerUnit of them make
// a metre.
#pragma once

#include "engine/render/Renderer.h"
#include "engine/text/Font.h"
#include "engine/ui/UiEnums.h"

#include <string>
#include <vector>

namespace Engine
{
class WorldText final : public Renderer
{
public:
    std::string m_text;
    int m_fontSize = 64;            // [px] glyph size in the atlas
    float m_pixelsPerUnit = 100.0f; // atlas pixels per metre
    Color m_color = Color::White();
    TextAlign m_alignment = TextAlign::MiddleCenter;
    Vec2 m_boxSize{0, 0}; // [m] wrap width and alignment box; 0 = fit the text
    bool m_bold = false;
    float m_lineSpacing = 1.0f;
    AssetRef<Material> m_sharedAsset; // optional; the Text shader otherwise

    void SetText(std::string text) { m_text = std::move(text); }
    // Size of the laid-out text [m].
    Vec2 Size() const;

    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

protected:
    const char* DefaultShader() const override { return "Text"; }

private:
    Font* GetFont() const { return m_bold ? Font::DefaultBold() : Font::Default(); }
    // Box [px] and the quads laid out in it, origin at the box's bottom-left.
    Vec2 Box(const Font& font) const;
};
} // namespace Engine
