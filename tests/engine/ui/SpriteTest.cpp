// JSON sprite assets: each shape rasterises where it should be opaque and clear, the shipped
// sprites load, and broken files are refused with the file and the field named.
#include "engine/ui/Sprite.h"
#include "engine/core/Assets.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Engine;
using nlohmann::json;

namespace
{
// Alpha [0, 255] of the pixel at a fraction of the sprite's size.
int AlphaAt(const Sprite& s, float fx, float fy)
{
    const Texture* t = s.texture();
    // The clamp keeps a fraction of 1 on the last column instead of one past it; on a 64-pixel
    // sprite 0.5 gives column 32.
    const int x = std::min(t->Width() - 1, static_cast<int>(fx * t->Width()));
    const int y = std::min(t->Height() - 1, static_cast<int>(fy * t->Height()));
    // Pixels are stored row by row with four bytes each, alpha last. Row 0 is the bottom of the
    // picture: the upward arrow and the star have their tips at high y fractions.
    return t->Pixels()[(static_cast<size_t>(y) * t->Width() + x) * 4 + 3];
}

// The path is only the name under which the JSON is reported; the error tests look for it in the
// message.
std::shared_ptr<Sprite> Make(const json& j, std::string& error)
{
    return Sprite::FromJson(j, "sprites/Test.json", error);
}
} // namespace

TEST(SpriteAssets, ShouldRasteriseEachShapeWhereItBelongs)
{
    struct Probe
    {
        float x, y;
        bool opaque;
    };
    struct Case
    {
        const char* name;
        json spec;
        std::vector<Probe> probes;
    };
    // Probes sit clearly inside or outside each shape. For the rounded rect, (0.01, 0.01) is pixel
    // (0, 0), which the corner radius of 12 cuts away, while (0.5, 0.02) is on the straight bottom
    // edge. For the ring, 0.06 is row 3, within the 8-pixel band.
    const Case cases[] = {
        {"rounded rect",
         {{"shape", "RoundedRect"}, {"size", {64, 32}}, {"radius", 12}},
         {{0.5f, 0.5f, true}, {0.01f, 0.01f, false}, {0.5f, 0.02f, true}}},
        {"circle",
         {{"shape", "Circle"}, {"size", {64, 64}}},
         {{0.5f, 0.5f, true}, {0.05f, 0.05f, false}, {0.5f, 0.03f, true}}},
        {"ring",
         {{"shape", "Ring"}, {"size", {64, 64}}, {"thickness", 8}},
         {{0.5f, 0.5f, false}, {0.5f, 0.06f, true}, {0.02f, 0.02f, false}}},
        {"arrow up",
         {{"shape", "Arrow"}, {"size", {64, 64}}, {"direction", "Up"}},
         {{0.5f, 0.9f, true}, {0.5f, 0.1f, true}, {0.1f, 0.9f, false}, {0.15f, 0.2f, false}}},
        {"star",
         {{"shape", "Star"}, {"size", {64, 64}}, {"points", 5}},
         {{0.5f, 0.5f, true}, {0.5f, 0.95f, true}, {0.5f, 0.05f, false}}},
    };
    for (const Case& c : cases)
    {
        std::string error;
        auto s = Make(c.spec, error);
        ASSERT_NE(s, nullptr) << c.name << ": " << error;
        EXPECT_EQ(s->size(), Vec2(c.spec["size"][0].get<float>(), c.spec["size"][1].get<float>())) << c.name;
        for (const Probe& p : c.probes)
        {
            // The limits of 200 and 20 leave room for softened edges; a half-covered pixel fails
            // either way.
            const int a = AlphaAt(*s, p.x, p.y);
            if (p.opaque)
                EXPECT_GT(a, 200) << c.name << " at " << p.x << ", " << p.y;
            else
                EXPECT_LT(a, 20) << c.name << " at " << p.x << ", " << p.y;
        }
    }
}

// The outline has to lie within the sprite's own 64 x 64 pixels. Pixel (32, 2) is about 29.5 from
// the centre, between the fill, which ends near 26, and the rim at 32.
TEST(SpriteAssets, ShouldPaintAnOutlineAroundTheFill)
{
    std::string error;
    auto s = Make({{"shape", "Circle"},
                   {"size", {64, 64}},
                   {"color", {1, 1, 1, 1}},
                   {"outline", {{"width", 6}, {"color", {1, 0, 0, 1}}}}},
                  error);
    ASSERT_NE(s, nullptr) << error;
    const uint8_t* px = s->texture()->Pixels();
    auto at = [&](int x, int y) { return px + (static_cast<size_t>(y) * 64 + x) * 4; };
    // Green tells the two colours apart: it is 255 in the white fill and 0 in the red outline,
    // whereas red is 255 in both.
    EXPECT_EQ(at(32, 32)[1], 255) << "white inside";
    EXPECT_EQ(at(32, 2)[0], 255);
    EXPECT_LT(at(32, 2)[1], 10) << "red in the outline band";
}

TEST(SpriteAssets, ShouldUseTheCornerRadiusAsTheDefaultSliceBorder)
{
    std::string error;
    auto s = Make({{"shape", "RoundedRect"}, {"size", {96, 48}}, {"radius", 16}}, error);
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->border(), Vec4(16));
    // An explicit border wins over the default, and the four different values would reveal a
    // swapped side.
    auto t = Make({{"shape", "RoundedRect"}, {"size", {96, 48}}, {"border", {4, 5, 6, 7}}}, error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->border(), Vec4(4, 5, 6, 7));
}

// Each spec is meant to break one rule, so the fragment shows which check refused it. A misspelt
// key such as "colour" is an error too and not silently ignored, and a border of 15 + 15 is
// refused because it exceeds the 20 pixels available.
TEST(SpriteAssets, ShouldRefuseBrokenSpritesNamingTheField)
{
    struct Case
    {
        json spec;
        const char* fragment;
    };
    const Case cases[] = {
        {json::array(), "expected a sprite object"},
        {{{"size", {10, 10}}}, "shape:"},
        {{{"shape", "Hexagon"}}, "unknown shape \"Hexagon\""},
        {{{"shape", "Circle"}, {"colour", {1, 0, 0, 1}}}, "colour: unknown field"},
        {{{"shape", "Circle"}, {"size", "big"}}, "size"},
        {{{"shape", "Circle"}, {"size", {0, 10}}}, "size: expected"},
        {{{"shape", "Circle"}, {"size", {100000, 10}}}, "size: expected"},
        {{{"shape", "RoundedRect"}, {"size", {20, 20}}, {"radius", 50}}, "radius:"},
        {{{"shape", "Ring"}, {"thickness", -2}}, "thickness:"},
        {{{"shape", "Arrow"}, {"direction", "North"}}, "direction:"},
        {{{"shape", "Star"}, {"points", 2}}, "points:"},
        {{{"shape", "Glyph"}}, "text:"},
        {{{"shape", "Circle"}, {"outline", 3}}, "outline:"},
        {{{"shape", "Circle"}, {"outline", {{"width", 4}, {"color", "red"}}}}, "outline.color"},
        {{{"shape", "RoundedRect"}, {"size", {20, 20}}, {"border", {15, 0, 15, 0}}}, "border:"},
    };
    for (const Case& c : cases)
    {
        // A fresh string for each case, so a message left by the previous one cannot satisfy the
        // searches below.
        std::string error;
        EXPECT_EQ(Make(c.spec, error), nullptr) << c.spec.dump();
        EXPECT_NE(error.find("sprites/Test.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.spec.dump() << " -> " << error;
    }
}

TEST(SpriteAssets, ShouldLoadEveryShippedSprite)
{
    const std::string saved = Assets::Root();
    Assets::SetRoot(TOLLBROOK_BINARY_DIR "/assets"); // the source assets plus the font
    int count = 0;
    // Walking the directory covers a newly added sprite without a change here. Only its top level
    // is visited, and files with another extension are skipped.
    for (const auto& entry : std::filesystem::directory_iterator(TOLLBROOK_BINARY_DIR "/assets/sprites"))
    {
        if (entry.path().extension() != ".json") continue;
        const std::string path = "sprites/" + entry.path().filename().string();
        std::string error;
        auto s = Sprite::LoadAsset(path, error);
        EXPECT_NE(s, nullptr) << path << ": " << error;
        ++count;
        // The same file is a texture too (for raw images and world sprites).
        auto t = Texture::LoadAsset(path, error);
        EXPECT_NE(t, nullptr) << path << ": " << error;
    }
    // An empty directory would otherwise pass without having checked a single sprite.
    EXPECT_GT(count, 0);

    // A glyph icon carries the glyph's coverage.
    std::string error;
    auto check = Sprite::LoadAsset("sprites/Check.json", error);
    ASSERT_NE(check, nullptr) << error;
    int opaque = 0;
    const Texture* t = check->texture();
    for (int i = 0; i < t->Width() * t->Height(); ++i)
        opaque += t->Pixels()[i * 4 + 3] > 200;
    // The bounds are loose on purpose: of 10000 pixels, more than 200 and fewer than 5000 must be
    // nearly opaque. The lower one catches a missing glyph, the upper one a filled rectangle.
    EXPECT_GT(opaque, t->Width() * t->Height() / 50) << "the check mark is drawn";
    EXPECT_LT(opaque, t->Width() * t->Height() / 2) << "and only the check mark";
    Assets::SetRoot(saved);
}
