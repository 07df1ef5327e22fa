// Curve and gradient assets: they load from the assets folder and evaluate like the field types,
// and damaged files are refused with the file and the field named.
#include "engine/tween/CurveAsset.h"
#include "engine/core/Assets.h"
#include "engine/core/Fields.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace Engine;
using nlohmann::json;

// Writes small JSON files into a temporary assets folder, loads them by their path inside it, and
// compares the evaluated values or the refusal text with what each file should give. A file has to
// be written before its load. Each test ends by running the assets check over the same folder, so
// the loaders and the check must agree on which files are good.
class CurveAssets : public ::testing::Test
{
protected:
    void Write(const std::string& path, const std::string& text) { assets.Write(path, text); }
    TestSupport::TempAssets assets{"curves", "gradients"};
};

TEST_F(CurveAssets, ShouldLoadSharedCurvesAndGradients)
{
    // Keys may hold two numbers or four. The checks below rest on the key at 0.5 with value 1 and
    // on the last key's value 0.
    Write("curves/Flight.json", R"({"keys": [[0, 0, 0, 2], [0.5, 1], [1, 0, -2, 0]]})");
    Write("gradients/Flash.json",
          R"({"colorKeys": [{"color": [1, 0, 0], "time": 0}, {"color": [0, 0, 1], "time": 1}],
                                     "alphaKeys": [{"alpha": 1, "time": 0}, {"alpha": 0, "time": 1}]})");
    AssetRef<CurveAsset> curve;
    AssetRef<GradientAsset> gradient;
    std::string error;
    ASSERT_TRUE(curve.Load("curves/Flight.json", error)) << error;
    ASSERT_TRUE(gradient.Load("gradients/Flash.json", error)) << error;
    EXPECT_FLOAT_EQ(curve->Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(curve->Evaluate(2.0f), 0.0f) << "clamped past the last key";
    // Halfway from red at 0 to blue at 1, red is 1 - 0.5 and blue 0 + 0.5; alpha comes from its
    // own key list.
    const Color mid = gradient->Evaluate(0.5f);
    EXPECT_FLOAT_EQ(mid.r, 0.5f);
    EXPECT_FLOAT_EQ(mid.b, 0.5f);
    EXPECT_FLOAT_EQ(mid.a, 0.5f);
    EXPECT_TRUE(Assets::CheckAll(assets.Root()).empty());
}

TEST_F(CurveAssets, ShouldRefuseDamagedFiles)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* fragment;
    };
    // The fragment tells which rule refused the file: D has a valid key but an extra field, E
    // lacks its closing brace.
    const Case cases[] = {
        {"curves/A.json", R"({"keys": []})", "at least one key"},
        {"curves/B.json", R"({"keys": [[0]]})", "curve key 0"},
        {"curves/C.json", R"({"keys": [[0, "one"]]})", "curve key 0"},
        {"curves/D.json", R"({"keys": [[0, 1]], "ease": "Linear"})", "ease: unknown field"},
        {"curves/E.json", R"({"keys": [[0, 1]})", "malformed JSON"},
        {"gradients/F.json", R"([1, 2, 3])", "expected a gradient"},
        {"gradients/G.json", R"({"colorKeys": [{"color": [1, 0, 0]}]})", "colorKeys"},
        {"gradients/H.json", R"({"alphaKeys": [{"alpha": 1, "time": 2}]})", "outside 0..1"},
    };
    for (const Case& c : cases)
    {
        Write(c.file, c.text);
        std::string error;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        const bool isCurve = std::string(c.file).rfind("curves/", 0) == 0;
        const bool loaded = isCurve ? CurveAsset::LoadAsset(c.file, error) != nullptr
                                    : GradientAsset::LoadAsset(c.file, error) != nullptr;
        EXPECT_FALSE(loaded) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.file << " -> " << error;
    }
    // The files of all passes are still in the folder, so the count is one problem per case.
    EXPECT_EQ(Assets::CheckAll(assets.Root()).size(), std::size(cases)) << "assets check reports each one";
}
