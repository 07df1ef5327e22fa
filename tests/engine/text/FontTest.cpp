// Text layout with the shipped font: alignment in the box, line breaks and wrapping, UTF-8
// (including broken bytes), measuring, and the atlas that layouts point into; damaged font files
// are refused with a reason (the bold face falling back to the regular one). CPU only.
#include "engine/text/Font.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using namespace Engine;

namespace
{
struct Extent
{
    Vec2 min{1e9f}, max{-1e9f};
};

Extent ExtentOf(const std::vector<Font::GlyphQuad>& quads)
{
    Extent e;
    for (const auto& q : quads)
    {
        e.min = glm::min(e.min, q.min);
        e.max = glm::max(e.max, q.max);
    }
    return e;
}

class FontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_font = Font::Default();
        ASSERT_NE(m_font, nullptr) << "fonts/DejaVuSans.ttf missing from the assets folder";
    }
    Font* m_font = nullptr;
};
} // namespace

TEST_F(FontTest, AlignmentPlacesTheTextInsideTheBox)
{
    const Vec2 box(400, 200);
    struct Case
    {
        TextAlign align;
        int column; // 0 left, 1 centre, 2 right
        int row;    // 0 upper, 1 middle, 2 lower
    };
    const Case cases[] = {
        {TextAlign::UpperLeft, 0, 0},  {TextAlign::UpperCenter, 1, 0},  {TextAlign::UpperRight, 2, 0},
        {TextAlign::MiddleLeft, 0, 1}, {TextAlign::MiddleCenter, 1, 1}, {TextAlign::MiddleRight, 2, 1},
        {TextAlign::LowerLeft, 0, 2},  {TextAlign::LowerCenter, 1, 2},  {TextAlign::LowerRight, 2, 2}};
    for (const Case& c : cases)
    {
        const auto quads = m_font->Layout("Hello", 32, box, c.align, false);
        ASSERT_EQ(quads.size(), 5u);
        const Extent e = ExtentOf(quads);
        const std::string what = "alignment " + std::to_string(int(c.align));
        EXPECT_GE(e.min.x, -1.0f) << what;
        EXPECT_LE(e.max.x, box.x + 1.0f) << what;
        EXPECT_GE(e.min.y, -1.0f) << what;
        EXPECT_LE(e.max.y, box.y + 1.0f) << what;
        const float cx = (e.min.x + e.max.x) * 0.5f, cy = (e.min.y + e.max.y) * 0.5f;
        if (c.column == 0)
        {
            EXPECT_LT(e.min.x, 5.0f) << what;
        }
        if (c.column == 1)
        {
            EXPECT_NEAR(cx, box.x * 0.5f, 4.0f) << what;
        }
        if (c.column == 2)
        {
            EXPECT_GT(e.max.x, box.x - 5.0f) << what;
        }
        // Glyph boxes sit between ascent and descent, so centre by the line, not the ink.
        if (c.row == 0)
        {
            EXPECT_GT(e.max.y, box.y - m_font->LineHeight(32)) << what;
        }
        if (c.row == 1)
        {
            EXPECT_NEAR(cy, box.y * 0.5f, 8.0f) << what;
        }
        if (c.row == 2)
        {
            EXPECT_LT(e.min.y, m_font->LineHeight(32)) << what;
        }
    }
}

TEST_F(FontTest, NewlinesAndWrapMakeLinesOneLineHeightApart)
{
    const float lh = m_font->LineHeight(24);
    EXPECT_GT(lh, 24.0f); // ascent + descent + gap exceed the em size
    const Vec2 one = m_font->Measure("word", 24);
    const Vec2 two = m_font->Measure("word\nword", 24);
    EXPECT_FLOAT_EQ(two.y, 2 * one.y);
    EXPECT_FLOAT_EQ(two.x, one.x);

    // Wrapped to the width of about two words: four words make two lines, no line wider than the box.
    const float width =
        std::max(m_font->Measure("alpha beta", 24).x, m_font->Measure("gamma delta", 24).x) + 2;
    const Vec2 wrapped = m_font->MeasureWrapped("alpha beta gamma delta", 24, width);
    EXPECT_FLOAT_EQ(wrapped.y, 2 * lh);
    EXPECT_LE(wrapped.x, width);
    const auto quads = m_font->Layout("alpha beta gamma delta", 24, {width, 200}, TextAlign::UpperLeft, true);
    EXPECT_EQ(quads.size(), 19u); // letters only; spaces have no quad
    EXPECT_LE(ExtentOf(quads).max.x, width + 1);

    // A word longer than the box breaks between letters instead of overflowing.
    const float narrow = m_font->Measure("abc", 24).x + 1;
    const Vec2 broken = m_font->MeasureWrapped("abcdefghi", 24, narrow);
    EXPECT_FLOAT_EQ(broken.y, 3 * lh);
}

TEST_F(FontTest, Utf8IsDecodedAndBrokenBytesBecomeReplacementGlyphs)
{
    // "Größe" is 5 code points in 7 bytes.
    EXPECT_EQ(m_font
                  ->Layout("Gr\xC3\xB6\xC3\x9F"
                           "e",
                           20, {300, 50}, TextAlign::UpperLeft, false)
                  .size(),
              5u);
    // A lone continuation byte, a truncated sequence and an overlong form: one glyph each, no crash.
    const std::string bad = std::string("a\x80") + "b\xE2\x82" + "\xC0\xAF";
    const auto quads = m_font->Layout(bad, 20, {300, 50}, TextAlign::UpperLeft, false);
    EXPECT_GE(quads.size(), 4u);
    EXPECT_EQ(m_font->Measure("", 20), Vec2(0, 0));
}

TEST_F(FontTest, QuadsPointAtCoveredTexelsOfTheAtlas)
{
    const auto quads = m_font->Layout("Tollbrook \xE2\x82\xAC", 40, {400, 60}, TextAlign::MiddleLeft, false);
    const Texture* atlas = m_font->Atlas(40);
    ASSERT_NE(atlas, nullptr);
    ASSERT_GT(atlas->Width(), 0);
    for (const auto& q : quads)
    {
        // Every glyph's rectangle in the atlas holds some coverage (alpha).
        int coverage = 0;
        const int x0 = int(q.uvMin.x * float(atlas->Width())), x1 = int(q.uvMax.x * float(atlas->Width()));
        const int y0 = int(q.uvMin.y * float(atlas->Height())), y1 = int(q.uvMax.y * float(atlas->Height()));
        for (int y = std::max(0, y0); y < std::min(y1, atlas->Height()); ++y)
            for (int x = std::max(0, x0); x < std::min(x1, atlas->Width()); ++x)
                coverage += atlas->Pixels()[(size_t(y) * size_t(atlas->Width()) + size_t(x)) * 4 + 3];
        EXPECT_GT(coverage, 0) << "glyph at " << q.min.x;
        // Quad and atlas rectangle have the same size in pixels (glyphs are not stretched).
        EXPECT_NEAR((q.uvMax.x - q.uvMin.x) * float(atlas->Width()), q.max.x - q.min.x, 0.01f);
        EXPECT_NEAR((q.uvMax.y - q.uvMin.y) * float(atlas->Height()), q.max.y - q.min.y, 0.01f);
    }
}

TEST_F(FontTest, GrowingTheAtlasChangesTheRevisionAndKeepsEarlierGlyphs)
{
    const int size = 100;
    const auto before = m_font->Layout("A", size, {300, 300}, TextAlign::LowerLeft, false);
    const uint64_t rev = m_font->Revision(size);
    const int height = m_font->Atlas(size)->Height();
    // Many glyphs not in the first bake force the atlas to grow.
    std::string many;
    for (uint32_t cp = 0x0400; cp < 0x0480; ++cp) // Cyrillic
    {
        many += char(0xC0 | (cp >> 6));
        many += char(0x80 | (cp & 0x3F));
    }
    m_font->Layout(many, size, {5000, 5000}, TextAlign::LowerLeft, true);
    ASSERT_GT(m_font->Atlas(size)->Height(), height);
    EXPECT_NE(m_font->Revision(size), rev);
    // Laid out again, "A" keeps its pixels: same u, v scaled by the growth.
    const auto after = m_font->Layout("A", size, {300, 300}, TextAlign::LowerLeft, false);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_FLOAT_EQ(after[0].uvMin.x, before[0].uvMin.x);
    EXPECT_NEAR(after[0].uvMin.y * float(m_font->Atlas(size)->Height()), before[0].uvMin.y * float(height),
                0.01f);
}

TEST(FontLoading, BrokenFontFilesAreRefusedWithTheFileName)
{
    std::string error;
    EXPECT_EQ(Font::Load("fonts/NoSuchFont.ttf", error), nullptr);
    EXPECT_NE(error.find("NoSuchFont.ttf"), std::string::npos) << error;
    std::string why;
    EXPECT_EQ(Font::FromMemory({1, 2, 3, 4, 5, 6, 7, 8}, why), nullptr);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Font::FromMemory({}, why), nullptr);
}

namespace
{
std::vector<uint8_t> ShippedFont(const char* path)
{
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(Assets::ReadBytes(path, bytes, error)) << error;
    return {bytes.begin(), bytes.end()};
}
} // namespace

TEST(FontLoad, DamagedBytesAreRefusedWithAReasonAndNeverReadPastTheirEnd)
{
    const std::vector<uint8_t> whole = ShippedFont("fonts/DejaVuSans-Bold.ttf");
    ASSERT_GT(whole.size(), 4096u);
    std::mt19937 random(7);
    std::vector<uint8_t> garbage(4096);
    for (uint8_t& b : garbage)
        b = static_cast<uint8_t>(random());
    std::vector<uint8_t> scrambled = whole; // a real header over garbage tables
    for (size_t i = 512; i < scrambled.size(); ++i)
        scrambled[i] = static_cast<uint8_t>(random());
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    const Case refused[] = {
        {"empty", {}},
        {"four bytes", {whole.begin(), whole.begin() + 4}},
        {"the header only", {whole.begin(), whole.begin() + 12}},
        {"the first kilobyte", {whole.begin(), whole.begin() + 1024}},
        {"half", {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)}},
        {"garbage", garbage},
        {"a header over garbage", scrambled},
    };
    for (const Case& c : refused)
    {
        std::string error;
        EXPECT_EQ(Font::FromMemory(c.bytes, error), nullptr) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    // Cut anywhere: refused, or loaded and usable (lays out text and builds its atlas).
    for (size_t cut = whole.size() / 64; cut < whole.size(); cut += whole.size() / 64)
    {
        std::string error;
        auto font =
            Font::FromMemory({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)}, error);
        if (!font)
        {
            EXPECT_FALSE(error.empty()) << cut;
            continue;
        }
        font->Layout("Hello, world", 20, {200, 50}, TextAlign::MiddleCenter, true);
        EXPECT_NE(font->Atlas(20), nullptr);
    }
}

TEST(FontLoad, ADamagedBoldFontFallsBackToTheRegularOneAndTheCheckNamesIt)
{
    const std::vector<uint8_t> regular = ShippedFont("fonts/DejaVuSans.ttf");
    const std::vector<uint8_t> bold = ShippedFont("fonts/DejaVuSans-Bold.ttf");
    TestSupport::TempAssets assets({"fonts"});
    assets.Write("fonts/DejaVuSans.ttf", std::string(regular.begin(), regular.end()));
    assets.Write("fonts/DejaVuSans-Bold.ttf", std::string(bold.begin(), bold.begin() + 2000));
    Log::ClearCapture();
    Font* fallback = Font::DefaultBold();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback, Font::Default()) << "the regular face stands in";
    EXPECT_TRUE(Log::Contains("fonts/DejaVuSans-Bold.ttf", LogLevel::Error));
    EXPECT_GT(fallback->Measure("Claim", 24).x, 0.0f);

    const auto problems = Assets::CheckAll(assets.Root());
    const auto named =
        std::count_if(problems.begin(), problems.end(),
                      [](const std::string& p) { return p.rfind("fonts/DejaVuSans-Bold.ttf: ", 0) == 0; });
    EXPECT_EQ(named, 1) << ::testing::PrintToString(problems);
    const auto regularNamed = std::count_if(problems.begin(), problems.end(),
                                            [](const std::string& p)
                                            { return p.find("fonts/DejaVuSans.ttf") != std::string::npos; });
    EXPECT_EQ(regularNamed, 0);
}
