// Shader and material assets: a good pair loads with its values; damaged files are refused
// with the file and the field named (a shader or texture that can't be loaded is left out of its
// material, which still loads); instances change independently of their asset.
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace
{
// Each test runs against a small asset tree of its own in a temporary folder, with Assets pointed
// at it for the length of the test. The fixture lays down one good shader, Fx, and the tests add
// materials and damaged files before loading them by paths relative to that root. Loading returns
// a pointer and fills an error string, so a null result is checked together with its text. The
// asset root and the cache are shared by the whole process, which is why both are reset before and
// after each test.
class MaterialAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must be read before SetRoot below replaces it; TearDown puts it back for the tests that
        // follow in this process.
        m_savedRoot = Assets::Root();
        // One folder per test and process: ctest runs tests side by side.
        m_root = fs::path(::testing::TempDir()) /
                 ("material_assets_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                  std::to_string(::getpid()));
        // Process ids are reused, so a folder left behind by a run that was cut short could carry
        // the same name.
        fs::remove_all(m_root);
        fs::create_directories(m_root / "shaders");
        fs::create_directories(m_root / "materials");
        // The sources use names such as _Tint without declaring them. The uniforms come from the
        // property list in Fx.json when the shader composes its source.
        Write("shaders/Fx.vert", "void main() { gl_Position = vec4(a_Position, 1.0); }");
        Write("shaders/Fx.frag", "void main() { o_Color = _Tint; }");
        Write("shaders/Fx.json",
              R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag", "blend": "Additive",
            "properties": [{"name": "_Color", "type": "Color"}, {"name": "_Tint", "type": "Color", "default": [1, 0, 0, 1]},
                           {"name": "_Strength", "type": "Float", "default": 0.5},
                           {"name": "m_lightPositions", "type": "VectorArray", "size": 4},
                           {"name": "_MainTex", "type": "Texture"}]})");
        Assets::SetRoot(m_root.string());
        // Other tests may have loaded assets under another root; the cache is emptied so that
        // lookups start from this folder.
        Assets::ClearCache();
    }
    void TearDown() override
    {
        Assets::SetRoot(m_savedRoot);
        Assets::ClearCache();
        fs::remove_all(m_root);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it. The parent folder must already exist, because ofstream creates none and a
    // failed open goes unnoticed here.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(m_root / rel) << text; }

    fs::path m_root;
    std::string m_savedRoot;
};
} // namespace

TEST_F(MaterialAssetTest, GoodShaderAndMaterialLoadWithTheirValues)
{
    // Covers the short forms too: the hex colour reads as red ff, green 80, blue 00, alpha 80, so
    // green and alpha are both 128/255, and the two-number vector [5, 6] is filled up with zeros
    // to (5, 6, 0, 0).
    Write("materials/Glow.json",
          R"({"shader": "shaders/Fx.json", "color": "#ff800080", "mainTextureScale": [2, 3],
        "floats": {"_Strength": 2}, "vectorArrays": {"m_lightPositions": [[1, 2, 3, 4], [5, 6]]}})");
    std::string error;
    auto m = Material::LoadAsset("materials/Glow.json", error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->shader()->blend, BlendMode::Additive);
    // Fx.json names only the blend mode. The transparent queue and the disabled depth writes have
    // to follow from Additive.
    EXPECT_EQ(m->RenderQueue(), Shader::QUEUE_TRANSPARENT);
    EXPECT_FALSE(m->shader()->zWrite);
    EXPECT_NEAR(m->color().g, 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(m->color().a, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(m->mainTextureScale(), Vec2(2, 3));
    EXPECT_FLOAT_EQ(m->GetFloat("_Strength"), 2.0f);
    EXPECT_EQ(m->GetColor("_Tint"), Color(1, 0, 0, 1)); // the shader's default
    // The array keeps the two entries the material gave, though the shader declares room for four;
    // the uniform below still has the declared size.
    ASSERT_EQ(m->GetVectorArray("m_lightPositions").size(), 2u);
    EXPECT_EQ(m->GetVectorArray("m_lightPositions")[1], Vec4(5, 6, 0, 0));
    // HasProperty answers for what the shader declares, set or not.
    EXPECT_TRUE(m->HasProperty("_Tint"));
    EXPECT_TRUE(m->HasProperty("m_lightPositions"));
    EXPECT_FALSE(m->HasProperty("m_lightColors"));
    // The composed source declares the properties for the GL compiler.
    const std::string fs = m->shader()->ComposeSource(Shader::Stage::Fragment, true);
    // GLSL wants #version ahead of everything else, hence the test for position 0. The flag
    // selects the dialect: true gives ES 3.00, false gives desktop 3.30 core.
    EXPECT_EQ(fs.rfind("#version 300 es\n", 0), 0u);
    EXPECT_NE(fs.find("uniform vec4 m_lightPositions[4];"), std::string::npos);
    EXPECT_NE(fs.find("uniform sampler2D _MainTex;"), std::string::npos);
    EXPECT_EQ(m->shader()->ComposeSource(Shader::Stage::Vertex, false).rfind("#version 330 core\n", 0), 0u);
}

TEST_F(MaterialAssetTest, DamagedAssetsNameTheFileAndTheField)
{
    Write("shaders/NoFrag.json", R"({"vertex": "shaders/Fx.vert"})");
    Write("shaders/BadBlend.json",
          R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag", "blend": "Screen"})");
    Write("shaders/BadProp.json", R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag",
        "properties": [{"name": "_X", "type": "Matrix"}]})");
    Write("shaders/NoArraySize.json", R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag",
        "properties": [{"name": "_L", "type": "VectorArray"}]})");
    Write("shaders/MissingSource.json", R"({"vertex": "shaders/Gone.vert", "fragment": "shaders/Fx.frag"})");
    Write("shaders/Typo.json",
          R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag", "zwrite": false})");
    // One damaged asset and a piece of the message it must cause. The prefix of the file path
    // decides which loader runs, and the expected text is matched as a substring, so it may stop
    // in the middle of a message.
    struct Case
    {
        const char* file;
        const char* text; // materials written for the case; nullptr for the shaders above
        const char* expected;
        bool leftOut = false; // loads without the asset; the error is logged
    };
    const Case cases[] = {
        {"shaders/NoFrag.json", nullptr, "shaders/NoFrag.json: $.fragment: needs a source file path"},
        {"shaders/BadBlend.json", nullptr,
         "shaders/BadBlend.json: $.blend: unknown value \"Screen\" (one of: Opaque, Alpha"},
        {"shaders/BadProp.json", nullptr,
         "shaders/BadProp.json: $.properties[0].type: unknown value \"Matrix\""},
        {"shaders/NoArraySize.json", nullptr, "$.properties[0].size: a vector array needs a size"},
        {"shaders/MissingSource.json", nullptr, "shaders/MissingSource.json: $.vertex:"},
        {"shaders/Typo.json", nullptr, "shaders/Typo.json: $.zwrite: unknown field"},
        {"materials/NoShader.json", R"({"color": [1, 1, 1, 1]})",
         "materials/NoShader.json: $.shader: needs a shader"},
        {"materials/GoneShader.json", R"({"shader": "shaders/Gone.json"})",
         "materials/GoneShader.json: $.shader: left out shaders/Gone.json", true},
        {"materials/BadColor.json", R"({"shader": "shaders/Fx.json", "color": [1, 1]})",
         "materials/BadColor.json: $.color:"},
        {"materials/BadHex.json", R"({"shader": "shaders/Fx.json", "color": "#12345"})",
         "materials/BadHex.json: $.color:"},
        {"materials/BadFloat.json", R"({"shader": "shaders/Fx.json", "floats": {"_Strength": "high"}})",
         "materials/BadFloat.json: $.floats._Strength: expected a number"},
        {"materials/BadTexture.json", R"({"shader": "shaders/Fx.json", "mainTexture": "textures/none.png"})",
         "materials/BadTexture.json: $.mainTexture: left out textures/none.png", true},
        {"materials/BadArray.json",
         R"({"shader": "shaders/Fx.json", "vectorArrays": {"m_lightPositions": [[1]]}})",
         "materials/BadArray.json: $.vectorArrays.m_lightPositions[0]: expected 2 to 4 numbers"},
        {"materials/NotJson.json", "{\"shader\": ", "materials/NotJson.json"},
    };
    for (const Case& c : cases)
    {
        if (c.text) Write(c.file, c.text);
        std::string error;
        // rfind with start 0 can match only at the beginning, so this is a prefix test.
        const bool isShader = std::string(c.file).rfind("shaders/", 0) == 0;
        const bool loaded = isShader ? Shader::LoadAsset(c.file, error) != nullptr
                                     : Material::LoadAsset(c.file, error) != nullptr;
        // One comparison covers both outcomes: left-out cases must load, the others must return
        // null.
        EXPECT_EQ(loaded, c.leftOut) << c.file;
        // A left-out asset does not fail its material, so the message is looked for in the log and
        // not in the error string.
        if (c.leftOut)
            EXPECT_TRUE(Log::Contains(c.expected, LogLevel::Error)) << c.file;
        else
            EXPECT_NE(error.find(c.expected), std::string::npos) << c.file << " gave: " << error;
    }
    // The assets check reports the same problems, one per bad file.
    const auto problems = Assets::CheckAll(m_root.string());
    // Holds only while each case yields exactly one problem and the good Fx shader yields none. A
    // broken file written without a case, or one with two faults, upsets the count.
    EXPECT_EQ(problems.size(), std::size(cases));
}

TEST_F(MaterialAssetTest, InstancesChangeIndependentlyAndFadingMakesThemTranslucent)
{
    // Names no blend mode, so the material starts opaque and only its colour's alpha can make it
    // translucent. Fx would not do here, since its additive blending already puts it in the
    // transparent queue.
    Write("shaders/Solid.json", R"({"vertex": "shaders/Fx.vert", "fragment": "shaders/Fx.frag",
        "properties": [{"name": "_Color", "type": "Color"}]})");
    Write("materials/Solid.json", R"({"shader": "shaders/Solid.json", "color": [0.2, 0.4, 0.6, 1]})");
    std::string error;
    auto asset = Material::LoadAsset("materials/Solid.json", error);
    ASSERT_TRUE(asset) << error;
    // Both are copies of the loaded asset; the checks below make sure a change to one reaches
    // neither the other copy nor the asset.
    Material a(*asset), b(*asset);
    EXPECT_EQ(a.BatchKey(), b.BatchKey());
    // Same red, green and blue as the asset, so the lowered alpha is the only thing that can
    // change the queue and the batch key.
    a.SetColor({0.2f, 0.4f, 0.6f, 0.3f});
    EXPECT_TRUE(a.IsTransparent());
    EXPECT_EQ(a.RenderQueue(), Shader::QUEUE_TRANSPARENT);
    EXPECT_FALSE(b.IsTransparent());
    EXPECT_FALSE(asset->IsTransparent());
    EXPECT_EQ(asset->color().a, 1.0f);
    EXPECT_NE(a.BatchKey(), b.BatchKey()); // translucent draws do not batch with opaque ones
    // With alpha back at 1 the key equals b's again although a is now red: translucency counts in
    // the key, the colour itself does not.
    a.SetColor({1, 0, 0, 1});
    EXPECT_EQ(a.BatchKey(), b.BatchKey()); // colour alone is per instance
}
