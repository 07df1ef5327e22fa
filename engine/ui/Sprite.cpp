// Sprite assets: loading, the shape rasteriser (signed distances with one pixel of
// anti-aliasing) and glyph icons copied out of the font atlas.
#include "engine/ui/Sprite.h"

#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "engine/core/JsonFields.h"
#include "engine/render/Texture.h"
#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace Engine
{
namespace
{
using nlohmann::json;

constexpr int MAX_SPRITE_SIZE = 2048; // [px] per side

// Turns a distance into pixel coverage over a one-pixel ramp: -0.5 or less gives 1, exactly on the
// edge gives 0.5, and 0.5 or more gives 0.
float Coverage(float signedDistance)
{
    return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

// Shrinks the box by the radius, measures the distance to that core and subtracts the radius
// again. The length term acts outside the core, the min term inside it. For half (64, 32) and
// radius 16, the centre gives q = (-48, -16) and so -16 - 16 = -32, the distance to the nearest
// side. The radius must not exceed the smaller half, which ParseSpec checks.
float RoundedRectDistance(Vec2 p, Vec2 centre, Vec2 half, float radius)
{
    const Vec2 q = glm::abs(p - centre) - (half - Vec2(radius));
    return glm::length(glm::max(q, Vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Takes the smallest distance to the edge segments and gets the sign from an even-odd count of the
// edges crossed by a ray towards +x. An empty polygon gives 1e30, which counts as outside.
float PolygonDistance(Vec2 p, const std::vector<Vec2>& poly)
{
    float best = 1e30f;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
    {
        const Vec2 a = poly[j], b = poly[i];
        const Vec2 e = b - a, w = p - a;
        // The nearest point along the edge, held between its two ends. The 1e-12 floor avoids a
        // division by zero for an edge without length.
        const float t = std::clamp(glm::dot(w, e) / std::max(glm::dot(e, e), 1e-12f), 0.0f, 1.0f);
        best = std::min(best, glm::length(w - e * t));
        // Testing both ends with the same comparison keeps a ray through a shared vertex from
        // being miscounted. It also skips horizontal edges, so b.y - a.y is not zero in the
        // division.
        if (((a.y > p.y) != (b.y > p.y)) && (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x))
            inside = !inside;
    }
    return inside ? -best : best;
}

// The sprite description that ParseSpec fills in. radius and thickness hold -1 until the given or
// default value replaces it, and hasBorder tells an explicit zero border from a missing one.
struct ShapeSpec
{
    std::string shape;
    Vec2 size{64.0f};
    Color color = Color::White();
    float radius = -1.0f;
    float thickness = -1.0f;
    std::string direction = "Right";
    int points = 5;
    float innerRatio = 0.45f;
    std::string text;
    std::string font;
    bool hasBorder = false;
    Vec4 border{0.0f};
    float outlineWidth = 0.0f;
    Color outlineColor = Color::Black();
};

// The signed distance [px] of a pixel centre to the shape's edge (negative inside).
struct ShapeField
{
    // Held by reference, so the spec must outlive this object.
    const ShapeSpec& s;
    std::vector<Vec2> polygon;

    explicit ShapeField(const ShapeSpec& spec) : s(spec)
    {
        const Vec2 sz = s.size;
        if (s.shape == "Arrow")
        {
            // Pointing right in a unit box, then turned.
            const Vec2 unit[] = {{0.05f, 0.36f}, {0.52f, 0.36f}, {0.52f, 0.1f}, {0.95f, 0.5f},
                                 {0.52f, 0.9f},  {0.52f, 0.64f}, {0.05f, 0.64f}};
            for (Vec2 u : unit)
            {
                // Turned about the box centre before scaling, so a non-square size stretches the
                // arrow. The tip (0.95, 0.5) has d = (0.45, 0); Up makes that (0, 0.45) and the
                // tip lands at (0.5, 0.95), so y grows upwards.
                Vec2 d = u - Vec2(0.5f);
                if (s.direction == "Up")
                    d = Vec2(-d.y, d.x);
                else if (s.direction == "Left")
                    d = Vec2(-d.x, -d.y);
                else if (s.direction == "Down")
                    d = Vec2(d.y, -d.x);
                polygon.push_back((d + Vec2(0.5f)) * sz);
            }
        }
        else if (s.shape == "Star")
        {
            const Vec2 c = sz * 0.5f;
            const float outer = std::min(sz.x, sz.y) * 0.5f - 1.0f;
            for (int i = 0; i < s.points * 2; ++i)
            {
                // Starts at the top and alternates tip and notch in steps of PI / points: five
                // points give ten vertices 36 degrees apart. In a 64 px square the tips lie 31 px
                // from the centre and, at ratio 0.45, the notches 13.95 px.
                const float a =
                    Math::PI * 0.5f + Math::PI * static_cast<float>(i) / static_cast<float>(s.points);
                const float r = (i % 2 == 0) ? outer : outer * s.innerRatio;
                polygon.push_back(c + Vec2(std::cos(a), std::sin(a)) * r);
            }
        }
    }

    float operator()(Vec2 p) const
    {
        const Vec2 c = s.size * 0.5f;
        const float half = std::min(s.size.x, s.size.y) * 0.5f;
        if (s.shape == "RoundedRect") return RoundedRectDistance(p, c, s.size * 0.5f, s.radius);
        if (s.shape == "Circle") return glm::length(p - c) - half;
        // A band around a centre line: with half 32 and thickness 12.8 the line has radius 25.6
        // and the band covers 19.2 to 32.
        if (s.shape == "Ring")
            return std::fabs(glm::length(p - c) - (half - s.thickness * 0.5f)) - s.thickness * 0.5f;
        return PolygonDistance(p, polygon);
    }
};

// Writes four RGBA bytes without a bounds check: the caller must keep x and y inside the buffer.
void PutPixel(std::vector<uint8_t>& px, int w, int x, int y, Color c)
{
    uint8_t* d = &px[(static_cast<size_t>(y) * w + x) * 4];
    d[0] = static_cast<uint8_t>(std::lround(std::clamp(c.r, 0.0f, 1.0f) * 255.0f));
    d[1] = static_cast<uint8_t>(std::lround(std::clamp(c.g, 0.0f, 1.0f) * 255.0f));
    d[2] = static_cast<uint8_t>(std::lround(std::clamp(c.b, 0.0f, 1.0f) * 255.0f));
    d[3] = static_cast<uint8_t>(std::lround(std::clamp(c.a, 0.0f, 1.0f) * 255.0f));
}

void RasteriseShape(const ShapeSpec& s, std::vector<uint8_t>& px, int w, int h)
{
    const ShapeField field(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float d = field(Vec2(x + 0.5f, y + 0.5f));
            const float outer = Coverage(d);
            if (s.outlineWidth <= 0.0f)
            {
                PutPixel(px, w, x, y, Color(s.color.r, s.color.g, s.color.b, s.color.a * outer));
                continue;
            }
            // Fill inside the outline band, outline colour in the band; straight alpha out.
            const float inner = Coverage(d + s.outlineWidth);
            // The outline grows inwards from the edge, so the shape keeps its size. With width 4,
            // a pixel at d = -2 has outer 1 and inner 0 and is pure outline; at d = -4 inner is
            // 0.5, and equal alphas mix the two colours evenly.
            const float fa = s.color.a * inner, oa = s.outlineColor.a * (outer - inner);
            const float a = fa + oa;
            // Dividing by the summed alpha undoes the weighting. A fully transparent pixel skips
            // the division and keeps the fill's colour.
            Color c = a > 0.0f ? Color((s.color.r * fa + s.outlineColor.r * oa) / a,
                                       (s.color.g * fa + s.outlineColor.g * oa) / a,
                                       (s.color.b * fa + s.outlineColor.b * oa) / a, a)
                               : Color(s.color.r, s.color.g, s.color.b, 0.0f);
            PutPixel(px, w, x, y, c);
        }
}

// Lays the text out centred at 80 % of the sprite's height and copies glyph coverage from the font
// atlas into the alpha channel. Of the spec it uses only text, font, size and colour. Returns
// false with error set when the font or a usable atlas is missing.
bool RasteriseGlyph(const ShapeSpec& s, std::vector<uint8_t>& px, int w, int h, const std::string& file,
                    std::string& error)
{
    Font* font = nullptr;
    if (!s.font.empty())
    {
        std::string fontError;
        font = Font::Load(s.font, fontError);
        if (!font)
        {
            error = file + ": $.font: " + fontError;
            return false;
        }
    }
    else
        font = Font::Default();
    if (!font)
    {
        error = file + ": $.font: the default font is missing";
        return false;
    }
    const int pixelSize = std::max(1, static_cast<int>(std::lround(s.size.y * 0.8f)));
    const auto quads = font->Layout(s.text, pixelSize, s.size, TextAlign::MiddleCenter, false);
    const Texture* atlas = font->Atlas(pixelSize); // after layout: it may have grown
    if (!atlas || atlas->Width() <= 0)
    {
        error = file + ": $.text: no glyphs";
        return false;
    }
    // Gives every pixel the text colour at zero alpha first, because the loop below writes alpha
    // only.
    for (int i = 0; i < w * h; ++i)
        PutPixel(px, w, i % w, i / w, Color(s.color.r, s.color.g, s.color.b, 0.0f));
    const uint8_t* ap = atlas->Pixels();
    const int aw = atlas->Width(), ah = atlas->Height();
    for (const Font::GlyphQuad& q : quads)
    {
        const Vec2 qs = q.max - q.min;
        // A quad without area has nothing to copy and would make the divisions by qs fail.
        if (qs.x <= 0 || qs.y <= 0) continue;
        // Cuts off glyph parts outside the sprite, which keeps the writes into px in range.
        const int x0 = std::max(0, static_cast<int>(std::floor(q.min.x))),
                  x1 = std::min(w, static_cast<int>(std::ceil(q.max.x)));
        const int y0 = std::max(0, static_cast<int>(std::floor(q.min.y))),
                  y1 = std::min(h, static_cast<int>(std::ceil(q.max.y)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                // Maps the pixel centre into the quad and from there to a single atlas texel. The
                // clamp below covers u = 1, which would index one past the last column.
                const float u = q.uvMin.x + (x + 0.5f - q.min.x) / qs.x * (q.uvMax.x - q.uvMin.x);
                const float v = q.uvMin.y + (y + 0.5f - q.min.y) / qs.y * (q.uvMax.y - q.uvMin.y);
                const int ax = std::clamp(static_cast<int>(u * aw), 0, aw - 1);
                const int ay = std::clamp(static_cast<int>(v * ah), 0, ah - 1);
                const float cov = ap[(static_cast<size_t>(ay) * aw + ax) * 4 + 3] / 255.0f;
                // The larger alpha wins where quads overlap, so the empty corner of one glyph does
                // not erase its neighbour.
                uint8_t* d = &px[(static_cast<size_t>(y) * w + x) * 4 + 3];
                *d = std::max(*d, static_cast<uint8_t>(std::lround(cov * s.color.a * 255.0f)));
            }
    }
    return true;
}

struct Outline
{
    float width = -1.0f; // required
    Color color = Color::Black();
    void Fields(FieldVisitor& f)
    {
        f("width", width);
        f("color", color);
    }
};

// Reads the fields first, then checks ranges and fills in defaults that depend on the size. After
// a range failure other than the size, checking goes on, so one load can report several problems.
// Many checks ignore the shape: a bad points value also fails a Circle. On failure s may be partly
// filled.
bool ParseSpec(const json& j, const std::string& file, ShapeSpec& s, std::string& error)
{
    if (!j.is_object())
    {
        error = file + ": expected a sprite object with a \"shape\"";
        return false;
    }
    const auto fields = [&](JsonFieldReader& f)
    {
        static const std::set<std::string> shapes = {"RoundedRect", "Circle", "Ring",
                                                     "Arrow",       "Star",   "Glyph"};
        if (!f("shape", s.shape))
            f.FailAt("shape", "expected one of RoundedRect, Circle, Ring, Arrow, Star, Glyph");
        f("size", s.size);
        f("color", s.color);
        const bool hasRadius = f("radius", s.radius);
        const bool hasThickness = f("thickness", s.thickness);
        f("direction", s.direction);
        f("points", s.points);
        f("innerRatio", s.innerRatio);
        f("text", s.text);
        f("font", s.font);
        s.hasBorder = f("border", s.border);
        Outline outline;
        const bool hasOutline = f("outline", outline);
        if (f.ErrorCount() > 0) return; // the checks below need every value read
        if (!s.shape.empty() && !shapes.count(s.shape))
            f.FailAt("shape",
                     "unknown shape \"" + s.shape + "\" (RoundedRect, Circle, Ring, Arrow, Star, Glyph)");
        if (hasOutline && outline.width < 0)
            f.FailAt("outline", "expected {\"width\": px, \"color\": [r, g, b, a]}");
        s.outlineWidth = hasOutline ? outline.width : 0.0f;
        s.outlineColor = outline.color;
        // The negated form also rejects NaN. A bad size ends the checks, since the limits below
        // are derived from it.
        if (!(s.size.x >= 1 && s.size.y >= 1 && s.size.x <= MAX_SPRITE_SIZE && s.size.y <= MAX_SPRITE_SIZE))
        {
            f.FailAt("size",
                     "expected [width, height] between 1 and " + std::to_string(MAX_SPRITE_SIZE) + " px");
            return;
        }
        const float half = std::min(s.size.x, s.size.y) * 0.5f;
        // For 128 x 64, half is 32, so a rounded rectangle defaults to radius 16, and the
        // thickness below defaults to 12.8.
        if (!hasRadius) s.radius = s.shape == "RoundedRect" ? half * 0.5f : 0.0f;
        if (s.radius < 0 || s.radius > half)
            f.FailAt("radius", "expected 0 to half the smaller side (" + std::to_string(half) + ")");
        if (!hasThickness) s.thickness = half * 0.4f;
        if (s.thickness <= 0 || s.thickness > half)
            f.FailAt("thickness", "expected more than 0 and at most the radius");
        static const std::set<std::string> dirs = {"Up", "Down", "Left", "Right"};
        if (!dirs.count(s.direction)) f.FailAt("direction", "expected Up, Down, Left or Right");
        if (s.points < 3 || s.points > 64) f.FailAt("points", "expected 3 to 64");
        if (!(s.innerRatio > 0 && s.innerRatio < 1)) f.FailAt("innerRatio", "expected between 0 and 1");
        if (s.shape == "Glyph" && s.text.empty()) f.FailAt("text", "a glyph sprite needs the text to show");
        if (s.outlineWidth > half) f.FailAt("outline.width", "expected 0 to half the smaller side");
        // A border as wide as the radius keeps the rounded corners out of the stretched parts of
        // the nine-slice.
        if (!s.hasBorder && s.shape == "RoundedRect") s.border = Vec4(s.radius);
        if (s.border.x < 0 || s.border.y < 0 || s.border.z < 0 || s.border.w < 0 ||
            s.border.x + s.border.z > s.size.x || s.border.y + s.border.w > s.size.y)
            f.FailAt("border", "expected [left, bottom, right, top] inside the size");
    };
    return ReadJsonFields(j, file, "a sprite", fields, error);
}

// Keeps the dot and lowers the case: "Coin.JSON" gives ".json", and a path without a dot gives an
// empty string.
std::string Extension(const std::string& path)
{
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// JSON sprites are textures too (a RawImage or a world-space sprite renderer can show them).
const bool s_registered = []
{
    // Hands out only the texture, so the border is dropped; the shared pointer keeps the texture
    // alive after the sprite is gone. For a .json path Sprite::LoadAsset takes its own branch and
    // does not call Texture::LoadAsset.
    Texture::RegisterLoader(".json",
                            [](const std::string& path, std::string& error) -> std::shared_ptr<Texture>
                            {
                                auto sprite = Sprite::LoadAsset(path, error);
                                return sprite ? sprite->sharedTexture() : nullptr;
                            });
    // Validation does the full load, rasterising included, and returns an empty list or a single
    // entry.
    Assets::RegisterValidator("sprites/",
                              [](const std::string& path)
                              {
                                  std::vector<std::string> problems;
                                  std::string error;
                                  if (!Sprite::LoadAsset(path, error)) problems.push_back(error);
                                  return problems;
                              });
    return true;
}();
} // namespace

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, Vec4 border)
{
    if (!texture) return nullptr;
    auto s = std::make_shared<Sprite>();
    // Size and name are read before the move below empties the pointer.
    s->m_size = Vec2(static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    s->m_border = border;
    s->m_name = texture->name;
    s->m_texture = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::FromJson(const json& j, const std::string& file, std::string& error)
{
    ShapeSpec s;
    if (!ParseSpec(j, file, s, error)) return nullptr;
    // ParseSpec limits each side to 1 to 2048, so the rounded sides are at least 1 and the buffer
    // holds at most 2048 * 2048 * 4 bytes.
    const int w = static_cast<int>(std::lround(s.size.x)), h = static_cast<int>(std::lround(s.size.y));
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4, 0);
    if (s.shape == "Glyph")
    {
        if (!RasteriseGlyph(s, px, w, h, file, error)) return nullptr;
    }
    else
        RasteriseShape(s, px, w, h);
    auto texture = std::make_shared<Texture>();
    texture->SetPixels(w, h, px.data());
    texture->name = file;
    auto sprite = FromTexture(std::move(texture), s.border);
    sprite->m_name = file;
    return sprite;
}

// Keeps no cache of its own: each successful call builds a new Sprite, and a JSON one is
// rasterised again. Other files go through the texture loader and get a zero border.
std::shared_ptr<Sprite> Sprite::LoadAsset(const std::string& path, std::string& error)
{
    if (Extension(path) != ".json")
    {
        auto texture = Texture::LoadAsset(path, error);
        return texture ? FromTexture(texture) : nullptr;
    }
    json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    return FromJson(j, path, error);
}
} // namespace Engine
