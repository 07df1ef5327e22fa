// A TrueType font (FreeType) with one glyph atlas per pixel size, built on demand, and
// text layout: UTF-8, newlines, word wrap, nine alignments. Layout and measuring are CPU-only,
// so they work headless. The atlas is white RGBA with the glyph coverage in alpha, so text
// draws with the same textured, vertex-coloured shader as any UI image.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine
{
class Texture;

enum class TextAlign
{
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Font
{
public:
    struct GlyphQuad
    {
        Vec2 min, max;     // [px] relative to the layout origin, y up
        Vec2 uvMin, uvMax; // in Atlas(pixelSize)
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // DejaVu Sans from the assets folder ("fonts/DejaVuSans.ttf"); nullptr (logged once) when
    // the file is missing.
    static Font* Default();
    // "fonts/DejaVuSans-Bold.ttf", or the regular face when that one can't be loaded.
    static Font* DefaultBold();
    // Loads (and keeps for the process) a .ttf under the assets folder; errors name the file.
    static Font* Load(const std::string& assetPath, std::string& error);
    // From bytes in memory (tests).
    static std::unique_ptr<Font> FromMemory(std::vector<uint8_t> ttf, std::string& error);

    // The glyph atlas for a size [px], built on demand. Glyphs not seen before are added when a
    // layout asks for them; if the atlas has to grow, Revision(pixelSize) changes and quads laid
    // out earlier must be laid out again.
    const Texture* Atlas(int pixelSize) const;
    uint64_t Revision(int pixelSize) const;

    // Quads placed inside a box [px] whose bottom-left corner is the origin. Lines break at '\n'
    // and, with wrap, at spaces before a word that would pass the box's width (a single word
    // wider than the box breaks between letters). Text taller than the box overflows it,
    // keeping the alignment. lineSpacing multiplies the line height.
    std::vector<GlyphQuad> Layout(std::string_view utf8, int pixelSize, Vec2 boxSize, TextAlign align,
                                  bool wrap, float lineSpacing = 1.0f) const;
    // Size [px] of the unwrapped text: the widest line by the number of lines * line height;
    // empty text measures (0, 0).
    Vec2 Measure(std::string_view utf8, int pixelSize) const;
    // Wrapped to maxWidth [px].
    Vec2 MeasureWrapped(std::string_view utf8, int pixelSize, float maxWidth, float lineSpacing = 1.0f) const;
    // [px] baseline-to-baseline distance.
    float LineHeight(int pixelSize) const;
    // [px] above the baseline.
    float Ascent(int pixelSize) const;

private:
    Font();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
} // namespace Engine
