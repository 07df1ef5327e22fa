// A UI text: UTF-8 string, font size [canvas units], alignment, wrap and colour. Glyphs are
// rasterised at the size the text has on the screen, so scaled canvases stay sharp.
#pragma once

#include "engine/text/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiEnums.h"

#include <string>

namespace Engine
{
class Text : public Graphic
{
public:
    const std::string& text() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size) { m_fontSize = size > 0 ? size : 1; }
    TextAlign alignment() const { return m_alignment; }
    void SetAlignment(TextAlign a) { m_alignment = a; }
    bool wrap() const { return m_wrap; }
    void SetWrap(bool w) { m_wrap = w; }
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float s) { m_lineSpacing = s; }
    bool bold() const { return m_bold; }
    void SetBold(bool b) { m_bold = b; }
    // A .ttf under the assets folder; "" = the default font.
    const std::string& fontPath() const { return m_font; }
    void SetFontPath(std::string path) { m_font = std::move(path); }

    // nullptr when no font could be loaded (the text then draws nothing).
    Font* font() const;
    // The text's size unwrapped, or wrapped to the current width when wrapping [canvas units].
    Vec2 PreferredSize() const override;

    void PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float pixelScale) override;

    void Fields(FieldVisitor& f) override
    {
        Graphic::Fields(f);
        f("m_text", m_text);
        f("m_fontSize", m_fontSize);
        f("m_alignment", m_alignment);
        f("m_wrap", m_wrap);
        f("m_lineSpacing", m_lineSpacing);
        f("m_bold", m_bold);
        f("m_font", m_font);
    }

private:
    std::string m_text;
    int m_fontSize = 40;
    TextAlign m_alignment = TextAlign::UpperLeft;
    bool m_wrap = true;
    float m_lineSpacing = 1.0f;
    bool m_bold = false;
    std::string m_font;

    // The last layout, reused while nothing it depends on changed.
    struct LayoutCache
    {
        std::string text;
        int pixelSize = 0;
        Vec2 box{0.0f};
        TextAlign align = TextAlign::UpperLeft;
        bool wrap = false;
        float lineSpacing = 0.0f;
        const Font* font = nullptr;
        uint64_t revision = 0;
        std::vector<Font::GlyphQuad> quads;
    } m_cache;
};
} // namespace Engine
