// Glyph atlases (shelf-packed, one per pixel size) and text layout on top of FreeType, whose
// parser checks every table and glyph against the file's bounds: a truncated, empty or garbage
// font file is refused with a reason, never read past its end.
#include "engine/text/Font.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>

namespace Engine
{
namespace
{
constexpr int PADDING = 1;           // [px] empty border around each glyph so linear filtering stays inside
constexpr int MAX_ATLAS_SIDE = 4096; // [px]
constexpr int MIN_PIXEL_SIZE = 1;
constexpr int MAX_PIXEL_SIZE = 512;

int ClampSize(int pixelSize)
{
    return std::clamp(pixelSize, MIN_PIXEL_SIZE, MAX_PIXEL_SIZE);
}

// One FreeType library for the process (fonts are kept for the process too).
FT_Library Library()
{
    static FT_Library library = []
    {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

int NextPow2(int v)
{
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Decodes one code point; malformed bytes become U+FFFD and consume one byte.
uint32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
    {
        ++i;
        return c;
    }
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
    }
    else
    {
        ++i;
        return 0xFFFD;
    }
    if (i + size_t(extra) >= s.size())
    {
        ++i; // truncated sequence at the end
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const unsigned char cc = byte(i + size_t(k));
        if ((cc & 0xC0) != 0x80)
        {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static constexpr uint32_t MIN_FOR_LENGTH[4] = {0, 0x80, 0x800, 0x10000};
    i += size_t(extra) + 1;
    if (cp < MIN_FOR_LENGTH[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

std::vector<uint32_t> Decode(std::string_view s)
{
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(DecodeUtf8(s, i));
    return out;
}

bool IsSpace(uint32_t cp)
{
    return cp == ' ' || cp == '\t' || cp == 0x3000;
}
} // namespace

struct Font::Impl
{
    std::vector<uint8_t> ttf; // FreeType reads from it for the face's life
    FT_Face face = nullptr;
    int unitsPerEm = 1;
    int ascent = 0, descent = 0, lineGap = 0; // [font units]
    mutable int facePixelSize = 0;            // the size the face is set to

    ~Impl()
    {
        if (face) FT_Done_Face(face);
    }

    // Sets the face to an em of `pixelSize` px; false when FreeType refuses.
    bool UseSize(int pixelSize) const
    {
        if (facePixelSize == pixelSize) return true;
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize)) != 0) return false;
        facePixelSize = pixelSize;
        return true;
    }

    struct Glyph
    {
        int index = 0;
        float advance = 0;                  // [px]
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // bitmap box [px], y down from the baseline
        int ax = 0, ay = 0;                 // atlas position of the bitmap's bottom-left [px]
    };
    struct SizeAtlas
    {
        int pixelSize = 0;
        float scale = 0;
        std::shared_ptr<Texture> texture;
        std::unordered_map<uint32_t, Glyph> glyphs;
        int shelfX = 0, shelfY = 0, shelfHeight = 0; // current shelf [px]
        uint64_t revision = 1;
    };
    mutable std::map<int, SizeAtlas> atlases;

    float Scale(int pixelSize) const { return float(pixelSize) / float(unitsPerEm); }

    SizeAtlas& AtlasFor(int pixelSize) const
    {
        pixelSize = ClampSize(pixelSize);
        auto it = atlases.find(pixelSize);
        if (it != atlases.end()) return it->second;
        SizeAtlas& a = atlases[pixelSize];
        a.pixelSize = pixelSize;
        a.scale = Scale(pixelSize);
        // Room for the printable ASCII range (glyph boxes fill about half their cells); the
        // atlas grows upwards when more glyphs come.
        const int cell = int(std::ceil(float(ascent - descent) * a.scale)) + 2 * PADDING;
        const int side =
            std::clamp(NextPow2(int(std::ceil(std::sqrt(95.0f * 0.5f) * float(cell)))), 64, MAX_ATLAS_SIDE);
        const int height = std::max(64, side / 2);
        a.texture = std::make_shared<Texture>();
        a.texture->name = "font atlas " + std::to_string(pixelSize) + "px";
        a.texture->SetPixels(side, height, nullptr);
        // White everywhere; glyph coverage goes into alpha.
        uint8_t* px = a.texture->MutablePixels();
        for (size_t i = 0; i < size_t(side) * size_t(height); ++i)
            px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
        for (uint32_t cp = 32; cp < 127; ++cp)
            GlyphFor(a, cp);
        a.texture->MarkDirty();
        return a;
    }

    // Adds the glyph to the atlas on first use.
    const Glyph& GlyphFor(SizeAtlas& a, uint32_t cp) const
    {
        auto it = a.glyphs.find(cp);
        if (it != a.glyphs.end()) return it->second;
        Glyph g;
        g.index = int(FT_Get_Char_Index(face, FT_ULong(cp)));
        // Unhinted outlines, so sizes scale smoothly; a glyph FreeType can't load (a damaged
        // outline) draws as nothing and advances by nothing.
        if (!UseSize(a.pixelSize) ||
            FT_Load_Glyph(face, FT_UInt(g.index), FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0 ||
            face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        {
            return a.glyphs.emplace(cp, g).first->second;
        }
        const FT_GlyphSlot slot = face->glyph;
        g.advance = float(slot->linearHoriAdvance) / 65536.0f;
        g.x0 = slot->bitmap_left;
        g.y0 = -slot->bitmap_top;
        g.x1 = g.x0 + int(slot->bitmap.width);
        g.y1 = g.y0 + int(slot->bitmap.rows);
        const int w = g.x1 - g.x0, h = g.y1 - g.y0;
        if (w > 0 && h > 0 && Place(a, w + 2 * PADDING, h + 2 * PADDING, g.ax, g.ay))
        {
            g.ax += PADDING;
            g.ay += PADDING;
            const int side = a.texture->Width();
            uint8_t* px = a.texture->MutablePixels();
            const int pitch = slot->bitmap.pitch;
            const unsigned char* rows = slot->bitmap.buffer;
            for (int row = 0; row < h; ++row) // the bitmap runs top to bottom, the atlas bottom to top
            {
                const unsigned char* src =
                    pitch >= 0 ? rows + ptrdiff_t(row) * pitch : rows + ptrdiff_t(h - 1 - row) * -pitch;
                for (int col = 0; col < w; ++col)
                    px[(size_t(g.ay + h - 1 - row) * size_t(side) + size_t(g.ax + col)) * 4 + 3] = src[col];
            }
            a.texture->MarkDirty();
        }
        else
        {
            g.x1 = g.x0; // nothing to draw (space) or no room left at the largest atlas
        }
        return a.glyphs.emplace(cp, g).first->second;
    }

    // Shelf packing from the bottom row up; grows the atlas upwards (keeping every placed
    // pixel where it is) when a shelf does not fit.
    bool Place(SizeAtlas& a, int w, int h, int& x, int& y) const
    {
        const int side = a.texture->Width();
        if (w > side) return false;
        if (a.shelfX + w > side)
        {
            a.shelfY += a.shelfHeight;
            a.shelfX = 0;
            a.shelfHeight = 0;
        }
        while (a.shelfY + h > a.texture->Height())
        {
            const int oldH = a.texture->Height();
            if (oldH * 2 > MAX_ATLAS_SIDE) return false;
            std::vector<uint8_t> old(a.texture->Pixels(),
                                     a.texture->Pixels() + size_t(side) * size_t(oldH) * 4);
            a.texture->SetPixels(side, oldH * 2, nullptr);
            uint8_t* px = a.texture->MutablePixels();
            for (size_t i = 0; i < size_t(side) * size_t(oldH) * 2; ++i)
                px[i * 4] = px[i * 4 + 1] = px[i * 4 + 2] = 255;
            std::copy(old.begin(), old.end(), px);
            // Normalised v of every glyph changed: earlier layouts are stale.
            ++a.revision;
        }
        x = a.shelfX;
        y = a.shelfY;
        a.shelfX += w;
        a.shelfHeight = std::max(a.shelfHeight, h);
        return true;
    }

    float Kern(const SizeAtlas& a, const Glyph& left, const Glyph& right) const
    {
        if (!FT_HAS_KERNING(face) || left.index == 0 || right.index == 0) return 0.0f;
        FT_Vector delta{};
        if (FT_Get_Kerning(face, FT_UInt(left.index), FT_UInt(right.index), FT_KERNING_UNSCALED, &delta) != 0)
            return 0.0f;
        return float(delta.x) * a.scale;
    }

    struct Line
    {
        size_t begin = 0, end = 0; // code point range, end exclusive, without the line break
        float width = 0;           // [px] without trailing spaces
    };

    float Width(SizeAtlas& a, const std::vector<uint32_t>& cps, size_t begin, size_t end) const
    {
        float w = 0, pen = 0;
        const Glyph* prev = nullptr;
        for (size_t i = begin; i < end; ++i)
        {
            const Glyph& g = GlyphFor(a, cps[i]);
            if (prev) pen += Kern(a, *prev, g);
            pen += g.advance;
            if (!IsSpace(cps[i])) w = pen;
            prev = &g;
        }
        return w;
    }

    std::vector<Line> BreakLines(SizeAtlas& a, const std::vector<uint32_t>& cps, bool wrap,
                                 float maxWidth) const
    {
        std::vector<Line> lines;
        size_t paragraph = 0;
        for (size_t i = 0; i <= cps.size(); ++i)
        {
            if (i < cps.size() && cps[i] != '\n') continue;
            size_t end = i;
            if (end > paragraph && cps[end - 1] == '\r') --end;
            if (!wrap)
            {
                lines.push_back({paragraph, end, Width(a, cps, paragraph, end)});
            }
            else
            {
                size_t start = paragraph;
                while (true)
                {
                    // Greedy: take words while the line fits.
                    size_t lastBreak = start; // end of the last word that fitted
                    size_t k = start;
                    bool broke = false;
                    while (k < end)
                    {
                        size_t wordEnd = k;
                        while (wordEnd < end && IsSpace(cps[wordEnd]))
                            ++wordEnd;
                        while (wordEnd < end && !IsSpace(cps[wordEnd]))
                            ++wordEnd;
                        if (Width(a, cps, start, wordEnd) <= maxWidth + 0.01f || lastBreak == start)
                        {
                            if (Width(a, cps, start, wordEnd) > maxWidth + 0.01f)
                            {
                                // A first word wider than the box: break between letters.
                                size_t cut = start + 1;
                                while (cut < wordEnd && Width(a, cps, start, cut + 1) <= maxWidth + 0.01f)
                                    ++cut;
                                lastBreak = cut;
                                broke = true;
                                break;
                            }
                            lastBreak = wordEnd;
                            k = wordEnd;
                        }
                        else
                        {
                            broke = true;
                            break;
                        }
                    }
                    if (!broke) lastBreak = end;
                    lines.push_back({start, lastBreak, Width(a, cps, start, lastBreak)});
                    if (lastBreak >= end) break;
                    start = lastBreak;
                    while (start < end && IsSpace(cps[start]))
                        ++start; // spaces at a wrap vanish
                    if (start >= end) break;
                }
            }
            paragraph = i + 1;
        }
        return lines;
    }

    float LineHeight(const SizeAtlas& a) const { return float(ascent - descent + lineGap) * a.scale; }
};

namespace
{
// `assets check`: every font file loads (the same loader the game uses).
std::vector<std::string> ValidateFontFile(const std::string& path)
{
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    if (ext != ".ttf" && ext != ".otf" && ext != ".TTF" && ext != ".OTF") return {};
    std::vector<unsigned char> bytes;
    std::string error;
    if (!Assets::ReadBytes(path, bytes, error)) return {error};
    if (!Font::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()), error))
        return {path + ": " + error};
    return {};
}

const bool s_fontValidator = []
{
    Assets::RegisterValidator("fonts/", ValidateFontFile);
    return true;
}();
} // namespace

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::FromMemory(std::vector<uint8_t> ttf, std::string& error)
{
    std::unique_ptr<Font> font(new Font());
    Impl& impl = *font->m_impl;
    impl.ttf = std::move(ttf);
    if (impl.ttf.empty())
    {
        error = "empty file, not a font";
        return nullptr;
    }
    if (!Library())
    {
        error = "the font library did not start";
        return nullptr;
    }
    if (FT_New_Memory_Face(Library(), impl.ttf.data(), FT_Long(impl.ttf.size()), 0, &impl.face) != 0)
    {
        impl.face = nullptr;
        error = "not a TrueType font, or a damaged one";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl.face) || impl.face->units_per_EM == 0)
    {
        error = "not a scalable font";
        return nullptr;
    }
    impl.unitsPerEm = impl.face->units_per_EM;
    impl.ascent = impl.face->ascender;
    impl.descent = impl.face->descender;
    impl.lineGap = std::max(0, int(impl.face->height) - (impl.ascent - impl.descent));
    // A font whose glyphs can't be loaded at all is as good as none: try a common letter.
    const FT_UInt probe = FT_Get_Char_Index(impl.face, 'a') ? FT_Get_Char_Index(impl.face, 'a') : 0;
    if (FT_Set_Pixel_Sizes(impl.face, 0, 16) != 0 || FT_Load_Glyph(impl.face, probe, FT_LOAD_NO_HINTING) != 0)
    {
        error = "damaged font: its glyphs can't be read";
        return nullptr;
    }
    impl.facePixelSize = 16;
    return font;
}

Font* Font::Load(const std::string& assetPath, std::string& error)
{
    // Kept by file, not by asset path: another assets folder has other fonts.
    static std::map<std::string, std::unique_ptr<Font>> loaded;
    const std::string file = Assets::Resolve(assetPath, error);
    if (file.empty()) return nullptr;
    if (auto it = loaded.find(file); it != loaded.end()) return it->second.get();
    std::vector<unsigned char> bytes;
    if (!Assets::ReadBytes(assetPath, bytes, error)) return nullptr;
    std::string why;
    auto font = FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.end()), why);
    if (!font)
    {
        error = assetPath + ": " + why;
        return nullptr;
    }
    Font* raw = font.get();
    loaded[file] = std::move(font);
    return raw;
}

static Font* LoadLogged(const char* path)
{
    std::string error;
    Font* font = Font::Load(path, error);
    static std::map<std::string, bool> reported;
    std::string ignored;
    if (!font && !reported[Assets::Resolve(path, ignored)])
    {
        reported[Assets::Resolve(path, ignored)] = true;
        Log::Error("Font: cannot load {0}: {1}", path, error);
    }
    return font;
}

Font* Font::Default()
{
    return LoadLogged("fonts/DejaVuSans.ttf");
}

Font* Font::DefaultBold()
{
    // The regular face stands in for a missing or damaged bold one (the error names the file).
    Font* bold = LoadLogged("fonts/DejaVuSans-Bold.ttf");
    return bold ? bold : Default();
}

const Texture* Font::Atlas(int pixelSize) const
{
    return m_impl->AtlasFor(pixelSize).texture.get();
}

uint64_t Font::Revision(int pixelSize) const
{
    return m_impl->AtlasFor(pixelSize).revision;
}

float Font::LineHeight(int pixelSize) const
{
    return m_impl->LineHeight(m_impl->AtlasFor(pixelSize));
}

float Font::Ascent(int pixelSize) const
{
    return float(m_impl->ascent) * m_impl->AtlasFor(pixelSize).scale;
}

Vec2 Font::Measure(std::string_view utf8, int pixelSize) const
{
    if (utf8.empty()) return {0, 0};
    Impl::SizeAtlas& a = m_impl->AtlasFor(pixelSize);
    const auto lines = m_impl->BreakLines(a, Decode(utf8), false, 0);
    float w = 0;
    for (const auto& l : lines)
        w = std::max(w, l.width);
    return {w, float(lines.size()) * m_impl->LineHeight(a)};
}

Vec2 Font::MeasureWrapped(std::string_view utf8, int pixelSize, float maxWidth, float lineSpacing) const
{
    if (utf8.empty()) return {0, 0};
    Impl::SizeAtlas& a = m_impl->AtlasFor(pixelSize);
    const auto lines = m_impl->BreakLines(a, Decode(utf8), true, maxWidth);
    float w = 0;
    for (const auto& l : lines)
        w = std::max(w, l.width);
    return {w, float(lines.size()) * m_impl->LineHeight(a) * lineSpacing};
}

std::vector<Font::GlyphQuad> Font::Layout(std::string_view utf8, int pixelSize, Vec2 boxSize, TextAlign align,
                                          bool wrap, float lineSpacing) const
{
    Impl& impl = *m_impl;
    Impl::SizeAtlas& a = impl.AtlasFor(pixelSize);
    const std::vector<uint32_t> cps = Decode(utf8);
    const auto lines = impl.BreakLines(a, cps, wrap, boxSize.x);

    const float step = impl.LineHeight(a) * lineSpacing;
    const float ascent = float(impl.ascent) * a.scale;
    const float descent = float(-impl.descent) * a.scale;
    // Block height: first line's ascent, the line steps, last line's descent.
    const float blockHeight = lines.empty() ? 0 : ascent + descent + step * float(lines.size() - 1);
    const int row = int(align) / 3, column = int(align) % 3;
    float top = boxSize.y; // upper
    if (row == 1) top = (boxSize.y + blockHeight) * 0.5f;
    if (row == 2) top = blockHeight;

    std::vector<GlyphQuad> quads;
    quads.reserve(cps.size());
    float baseline = top - ascent;
    for (const auto& line : lines)
    {
        float pen = 0;
        if (column == 1) pen = (boxSize.x - line.width) * 0.5f;
        if (column == 2) pen = boxSize.x - line.width;
        pen = std::round(pen); // whole pixels keep glyphs crisp
        const float base = std::round(baseline);
        const Impl::Glyph* prev = nullptr;
        for (size_t i = line.begin; i < line.end; ++i)
        {
            const Impl::Glyph& g = impl.GlyphFor(a, cps[i]);
            if (prev) pen += impl.Kern(a, *prev, g);
            if (g.x1 > g.x0)
            {
                const float x = std::round(pen);
                GlyphQuad q;
                q.min = {x + float(g.x0), base - float(g.y1)};
                q.max = {x + float(g.x1), base - float(g.y0)};
                // uv filled in below, once the atlas has its final size
                q.uvMin = {float(g.ax), float(g.ay)};
                q.uvMax = {float(g.ax + g.x1 - g.x0), float(g.ay + g.y1 - g.y0)};
                quads.push_back(q);
            }
            pen += g.advance;
            prev = &g;
        }
        baseline -= step;
    }
    const float invW = 1.0f / float(a.texture->Width()), invH = 1.0f / float(a.texture->Height());
    for (auto& q : quads)
    {
        q.uvMin *= Vec2(invW, invH);
        q.uvMax *= Vec2(invW, invH);
    }
    return quads;
}
} // namespace Engine
