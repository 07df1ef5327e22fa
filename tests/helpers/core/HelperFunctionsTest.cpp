// HelperFunctions: the display formats (suffixed counts, times, two-decimal numbers, grouped
// numbers), the tag search below inactive parents, and the small vector and rectangle rules.
#include "helpers/core/HelperFunctions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Helpers::HelperFunctions;
using Helpers::ScreenRect;

struct GoldCase
{
    double number;
    bool noExtraZeroes;
    const char* expected;
};

// The decimal digit is the remainder in tenths of the unit, rounded half to even and capped at 9.
// For 1150 the remainder 150 is 1.5 tenths, which gives 2 and "1.2K"; for 1999 it is 9.99 tenths,
// which rounds to 10 and is held at 9. A digit of 0 is dropped together with its point, so 1050
// reads "1K".
TEST(HelperFunctionsFormatTest, ShouldShortenCountsWithTheSuffixOfTheLargestFittingUnit)
{
    const GoldCase cases[] = {
        {999, true, "999"},
        {1000, true, "1K"},
        {1050, true, "1K"}, // 0.5 rounds to the even 0
        {1150, true, "1.2K"},
        {1250, true, "1.2K"}, // 2.5 rounds to the even 2
        {1350, true, "1.4K"}, // 3.5 rounds to the even 4
        {1500, true, "1.5K"},
        {1999, true, "1.9K"}, // the digit 10 shows as 9, never as "1.10K"
        {999999, true, "999.9K"},
        {1000000, true, "1M"},
        {2500000, true, "2.5M"},
        {3400000000.0, true, "3.4B"},
        {1000000000000.0, true, "1T"},
        {1500000000000000.0, true, "1500T"}, // no unit above T
        {1000, false, "1K"},                 // the suffixed form ignores the zeroes flag
        // Negative amounts: the decimal digit by its absolute value.
        {-1500, true, "-1.5K"},
        {-1050, true, "-1K"},
        {-1150, true, "-1.2K"},
        {-1999, true, "-1.9K"},
        {-2500000, true, "-2.5M"},
        // Below 1 000.
        {0, true, "0"},
        {0, false, "0.00"},
        {12.5, true, "12.5"},
        {12.5, false, "12.50"},
        {7, false, "7.00"},
        {-999, true, "-999"},
        {-0.001, false, "0.00"},
    };
    for (const GoldCase& c : cases)
    {
        // The flag is part of the message because the same number appears in rows with either
        // setting, such as 0 and 12.5.
        EXPECT_EQ(HelperFunctions::FormatIdleGameGold(c.number, c.noExtraZeroes), c.expected)
            << c.number << (c.noExtraZeroes ? " (no extra zeroes)" : " (two decimals)");
    }
}

TEST(HelperFunctionsFormatTest, ShouldShowZeroAndSayWhyForANumberThatIsNotFinite)
{
    // Empties the captured log first, so that the count of 2 below stands for these two calls
    // alone.
    Engine::Log::ClearCapture();
    EXPECT_EQ(HelperFunctions::FormatIdleGameGold(std::numeric_limits<double>::infinity(), true), "0");
    // The flag asks for two decimals here, yet the fallback is the plain "0" and not "0.00".
    EXPECT_EQ(HelperFunctions::FormatIdleGameGold(std::numeric_limits<double>::quiet_NaN(), false), "0");
    EXPECT_EQ(Engine::Log::Count("is not a finite number"), 2);
}

// Leading units that are zero are left out, but a zero below the first shown unit stays: 3600 s is
// "01:00:00". Each unit has at least two digits and days may have more, so 100 days and 61 s read
// "100:00:01:01". Seconds are shown even when everything is zero.
TEST(HelperFunctionsFormatTest, ShouldShowTimeSpansFromTheLargestNonZeroUnit)
{
    using std::chrono::duration;
    struct Case
    {
        double seconds;
        const char* expected;
    };
    const Case cases[] = {
        {0, "00"},
        {5, "05"},
        {59, "59"},
        {59.9, "59"}, // components truncate
        {61, "01:01"},
        {3599, "59:59"},
        {3600, "01:00:00"},
        {86399, "23:59:59"},
        {86400 + 2 * 3600, "01:02:00:00"},
        {100 * 86400 + 61, "100:00:01:01"},
        {-5, "00"}, // a countdown past its end
    };
    for (const Case& c : cases)
    {
        // The span is passed in fractional seconds, so the 59.9 row reaches the formatter
        // unrounded and can show that it truncates.
        EXPECT_EQ(HelperFunctions::FormatTimeSpanAuto(duration<double>(c.seconds)), c.expected)
            << c.seconds << " s";
    }
}

// Whether a number counts as whole is decided after rounding to two decimals: 99.996 becomes
// 100.00 and shows as "100", while 2.994 becomes 2.99 and keeps its decimals. A small negative
// such as -0.001 rounds to zero and must lose its sign too.
TEST(HelperFunctionsFormatTest, ShouldShowTwoDecimalsUnlessTheRoundedValueIsWhole)
{
    struct Case
    {
        double number;
        const char* expected;
    };
    const Case cases[] = {
        {3.0, "3"},      {3.5, "3.50"},          {2.999, "3"}, // rounded first, then shown whole
        {2.994, "2.99"}, {-2.999, "-3"},         {-3.25, "-3.25"}, {-0.001, "0"},
        {0.0, "0"},      {1234.5678, "1234.57"}, {99.996, "100"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HelperFunctions::FormatDouble(c.number), c.expected) << c.number;
    }
}

// The smallest 64-bit value has no positive counterpart in the same type, so a formatter that
// simply negated its input would overflow on that row. The -999 row checks that the sign is not
// counted as a digit, which would give "-,999".
TEST(HelperFunctionsFormatTest, ShouldGroupLongNumbersByThousands)
{
    struct Case
    {
        std::int64_t number;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234567, "-1,234,567"},
        {-999, "-999"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HelperFunctions::FormatLongNumber(c.number), c.expected) << c.number;
    }
}

// Root
//   A        "Loot"
//     A1     "Loot"
//   Hidden   (inactive)
//     H1     "Loot"   active itself, but not in the hierarchy
//   B        "Other"
//     B1     "Loot"
class HelperFunctionsTagTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The root carries the searched tag as well, so a search that wrongly included its
        // starting object would show up in the results.
        root = Make("Root", nullptr, "Loot");
        Engine::GameObject* a = Make("A", root, "Loot");
        Make("A1", a, "Loot");
        Engine::GameObject* hidden = Make("Hidden", root, "Untagged");
        Make("H1", hidden, "Loot");
        // Only Hidden is switched off; H1 keeps its own active flag, so a search that looked at
        // that flag alone would still return it.
        hidden->SetActive(false);
        Engine::GameObject* b = Make("B", root, "Other");
        Make("B1", b, "Loot");
    }
    // A null parent makes an object at the top of the hierarchy, as for Root.
    static Engine::GameObject* Make(const char* name, Engine::GameObject* parent, const char* tag)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
        go->SetTag(tag);
        return go;
    }
    // Joins the names in the order found, so one string comparison checks both which objects were
    // returned and their order.
    static std::string Names(const std::vector<Engine::GameObject*>& found)
    {
        std::string out;
        for (Engine::GameObject* go : found)
        {
            out += (out.empty() ? "" : ",") + go->name();
        }
        return out;
    }
    Engine::GameObject* root = nullptr;
};

// B does not carry the tag but its child B1 is still found: an object that does not match must not
// end the walk below it.
TEST_F(HelperFunctionsTagTest, ShouldWalkDepthFirstAndSkipObjectsBelowAnInactiveParentUnlessAsked)
{
    EXPECT_EQ(Names(HelperFunctions::FindObjectsWithTagWithinChildren(root, "Loot", false)), "A,A1,B1")
        << "the root itself is not its own child";
    EXPECT_EQ(Names(HelperFunctions::FindObjectsWithTagWithinChildren(root, "Loot", true)), "A,A1,H1,B1");
    EXPECT_EQ(HelperFunctions::FindObjectWithTagWithinChildren(root, "Other", false)->name(), "B");
    EXPECT_EQ(HelperFunctions::FindObjectWithTagWithinChildren(root, "Missing", true), nullptr);

    // The list already holds the root, so the result shows both that earlier entries are kept and
    // that the starting object is not added a second time.
    std::vector<Engine::GameObject*> list = {root};
    HelperFunctions::FindChildrenByTag(list, root->transform(), "Loot", false);
    EXPECT_EQ(Names(list), "Root,A,A1,B1") << "appends to what the list holds";
}

TEST(HelperFunctionsMathTest, ShouldNormaliseOnlyVectorsLongerThanEpsilon)
{
    const Engine::Vec3 longVector = HelperFunctions::NormalizeSafe(Engine::Vec3(3, 0, 4), 0.01f);
    EXPECT_NEAR(glm::length(longVector), 1.0f, 1e-6f);
    const Engine::Vec3 shortVector(0.001f, 0, 0);
    EXPECT_EQ(HelperFunctions::NormalizeSafe(shortVector, 0.01f), shortVector);
    // The length must be strictly greater than epsilon: with both at 0, a greater-or-equal test
    // would go on to divide by zero.
    EXPECT_EQ(HelperFunctions::NormalizeSafe(Engine::Vec3(0.0f), 0.0f), Engine::Vec3(0.0f))
        << "no division by 0";
    EXPECT_EQ(HelperFunctions::NormalizeSafe(Engine::Vec2(0.005f, 0), 0.01f), Engine::Vec2(0.005f, 0));
}

// Remap takes the position within the source range and applies it to the target: 5 in 0..10 is
// 0.5, which gives 150 in 100..200, and 20 is 2.0, which gives 300. In the reversed range (5 - 10)
// / (0 - 10) is 0.5 again. An empty source range has no such quotient, so the start of the target
// range is returned.
TEST(HelperFunctionsMathTest, ShouldMapPlanarVectorsAndRanges)
{
    EXPECT_EQ(HelperFunctions::ToXZ2D({1, 2, 3}), Engine::Vec2(1, 3));
    EXPECT_EQ(HelperFunctions::ToXZ3D({1, 2}), Engine::Vec3(1, 0, 2));
    EXPECT_EQ(HelperFunctions::ToVector3({1, 2}), Engine::Vec3(1, 2, 0));
    EXPECT_FLOAT_EQ(HelperFunctions::Remap(5, 0, 10, 100, 200), 150.0f);
    EXPECT_FLOAT_EQ(HelperFunctions::Remap(20, 0, 10, 100, 200), 300.0f) << "not clamped";
    EXPECT_FLOAT_EQ(HelperFunctions::Remap(5, 10, 0, 0, 1), 0.5f) << "a reversed source range";
    EXPECT_FLOAT_EQ(HelperFunctions::Remap(5, 3, 3, 7, 9), 7.0f) << "an empty source range";
    EXPECT_DOUBLE_EQ(HelperFunctions::LerpDouble(10, 20, 0.25), 12.5);
    EXPECT_TRUE(HelperFunctions::CompareFloat(1.0f, 1.0005f, 0.001f));
    EXPECT_FALSE(HelperFunctions::CompareFloat(1.0f, 1.001f, 0.001f)) << "strictly less than epsilon";
}

TEST(HelperFunctionsMathTest, ShouldRemoveEveryRunOfWhiteSpace)
{
    EXPECT_EQ(HelperFunctions::RemoveWhiteSpace("  Gold  Bar\t\n x "), "GoldBarx");
    EXPECT_EQ(HelperFunctions::RemoveWhiteSpace(""), "");
}

// The point moves by t = (height - p.y) / v.y along v, so v must not be level. From (0, 5, 0) to
// height 1, t is -4 / -2 = 2 and the point lands on (2, 1, 1). The second point lies below the
// height and moves against v, with t = -1; the third is already there and stays.
TEST(HelperFunctionsMathTest, ShouldSlideAPointAlongTheDirectionOntoTheHeight)
{
    const Engine::Vec3 v(1, -2, 0.5f); // e.g. the camera's view ray
    const Engine::Mat4 m = HelperFunctions::CreateMatrixToMovePointOntoXZPlane(v, 1.0f);
    const Engine::Vec3 points[] = {{0, 5, 0}, {3, -1, 2}, {0, 1, 0}};
    for (const Engine::Vec3& p : points)
    {
        // The w of 1 lets the translation part of the matrix act; with 0 the target height would
        // drop out.
        const Engine::Vec3 moved = Engine::Vec3(m * Engine::Vec4(p, 1.0f));
        EXPECT_NEAR(moved.y, 1.0f, 1e-5f);
        // The move is along v: moved - p is parallel to v.
        const Engine::Vec3 cross = glm::cross(moved - p, v);
        EXPECT_NEAR(glm::length(cross), 0.0f, 1e-4f);
    }
}

// Despite its name, Contains is a symmetric overlap test, so each pair is also tried swapped: the
// small rectangle "contains" the large one around it. Edges count, as with a right edge at 0 + 10
// and a left edge at 10. In the last row the x ranges overlap and only y separates the two, since
// -6 + 5 = -1 lies below 0.
TEST(HelperFunctionsMathTest, ShouldCountTouchingRectanglesAsOverlapping)
{
    struct Case
    {
        const char* label;
        ScreenRect a, b;
        bool expected;
    };
    const Case cases[] = {
        {"inside", {0, 0, 10, 10}, {2, 2, 3, 3}, true},
        {"crossing", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {"touching edge", {0, 0, 10, 10}, {10, 0, 5, 5}, true},
        {"apart in x", {0, 0, 10, 10}, {11, 0, 5, 5}, false},
        {"apart in y only", {0, 0, 10, 10}, {2, -6, 5, 5}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(HelperFunctions::Contains(c.a, c.b), c.expected) << c.label;
        EXPECT_EQ(HelperFunctions::Contains(c.b, c.a), c.expected) << c.label << " (swapped)";
    }
}

} // namespace
