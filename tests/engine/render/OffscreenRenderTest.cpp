// Rendering through off-screen GL (Mesa llvmpipe): a small lit scene compared with a stored
// reference image within a tolerance, and the screenshot path.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Offscreen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/PostEffect.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/render/UiDrawList.h"
#include "engine/text/WorldText.h"

#include "tests/support/CleanProcess.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

using namespace Engine;

namespace
{
constexpr Vec2i SIZE{96, 72};
const char* REFERENCE = TOLLBROOK_SOURCE_DIR "/tests/fixtures/render/lit_scene_96x72.png";

class OffscreenRenderTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Screen::SetSizeOverride(SIZE);
        std::string error;
        m_video = CreateOffscreenVideo(SIZE, error);
        if (!m_video) GTEST_SKIP() << "no off-screen GL here: " << error;
        m_rs = world->GetOrCreateSystem<RenderSystem>(m_video.get());
    }
    void TearDown() override
    {
        WorldTest::TearDown();
        m_video.reset();
    }

    MeshRenderer* Add(PrimitiveType type, Vec3 pos, Vec3 euler, Vec3 scale, Color color)
    {
        GameObject* go = GameObject::Create(EnumName(type));
        go->transform()->SetPosition(pos);
        go->transform()->SetEulerAngles(euler);
        go->transform()->SetLocalScale(scale);
        go->AddComponent<MeshFilter>()->SetPrimitive(type);
        MeshRenderer* r = go->AddComponent<MeshRenderer>();
        r->material()->SetColor(color);
        return r;
    }

    void BuildScene()
    {
        GameObject* cam = GameObject::Create("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform()->SetPosition({0, 4, -7});
        cam->transform()->SetEulerAngles({28, 0, 0});
        Camera* c = cam->AddComponent<Camera>();
        c->m_fieldOfView = 50;
        c->m_clearFlags = CameraClearFlags::SolidColor;
        c->m_backgroundColor = {0.35f, 0.55f, 0.85f, 1};
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->SetEulerAngles({50, -30, 0});
        sun->AddComponent<Light>();
        Add(PrimitiveType::Plane, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.45f, 0.7f, 0.35f, 1});
        Add(PrimitiveType::Cube, {-1.8f, 0.5f, 0}, {0, 30, 0}, {1, 1, 1}, {0.85f, 0.3f, 0.25f, 1});
        Add(PrimitiveType::Sphere, {0.2f, 0.6f, 0.8f}, {0, 0, 0}, {1.2f, 1.2f, 1.2f},
            {0.95f, 0.85f, 0.3f, 1});
        Add(PrimitiveType::Cylinder, {1.9f, 0.5f, -0.3f}, {0, 0, 0}, {0.8f, 0.5f, 0.8f},
            {0.3f, 0.45f, 0.9f, 1});
        // Translucent: the ground must show through it.
        Add(PrimitiveType::Cube, {0.6f, 0.25f, -2.2f}, {0, 0, 0}, {1.5f, 0.5f, 0.5f}, {1, 1, 1, 0.4f});
    }

    std::unique_ptr<VideoDevice> m_video;
    RenderSystem* m_rs = nullptr;
};

// Other build folders run these tests at the same time: names carry the process.
std::string TempPng(const char* name)
{
    return ::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".png";
}

using TestSupport::ReadPng;
} // namespace

TEST_F(OffscreenRenderTest, LitSceneMatchesTheReferenceImage)
{
    const int errorsBefore = Log::ErrorCount(); // other suites in the same process may have logged
    BuildScene();
    const std::string shot = TempPng("lit_scene");
    std::string error;
    ASSERT_TRUE(m_rs->SaveScreenshot(shot, error)) << error;
    EXPECT_EQ(Log::ErrorCount(), errorsBefore);

    TestSupport::PngImage got;
    TestSupport::ExpectMatchesReference(shot, REFERENCE, SIZE, got);
    if (HasFatalFailure()) return;
    if (!HasFailure()) std::remove(shot.c_str()); // kept for a look when the test fails
}

namespace
{
// Inverts the camera's image.
class InvertEffect : public PostEffect
{
public:
    const Material* OnRenderImage(Camera&) override
    {
        ++calls;
        if (!m_material)
        {
            auto shader = Shader::FromSource(
                "invert",
                "out vec2 v_UV; void main() { vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID "
                "& 2));"
                " v_UV = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }",
                "in vec2 v_UV; void main() { o_Color = vec4(1.0 - texture(_MainTex, v_UV).rgb, 1.0); }",
                {{"_MainTex", ShaderProperty::Type::Texture}});
            m_material = std::make_shared<Material>(shader);
        }
        return m_material.get();
    }
    int calls = 0;

private:
    std::shared_ptr<Material> m_material;
};

// Draws the image through a given material.
class FixedEffect : public PostEffect
{
public:
    const Material* material = nullptr;
    const Material* OnRenderImage(Camera&) override { return material; }
};

Color At(const std::vector<uint8_t>& rgba, Vec2i size, int x, int y) // y from the bottom
{
    const uint8_t* p = &rgba[(size_t(y) * size_t(size.x) + size_t(x)) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1};
}

void ExpectColor(const Color& got, const Color& want, const char* where)
{
    EXPECT_NEAR(got.r, want.r, 0.02f) << where;
    EXPECT_NEAR(got.g, want.g, 0.02f) << where;
    EXPECT_NEAR(got.b, want.b, 0.02f) << where;
}
} // namespace

TEST_F(OffscreenRenderTest, TargetTexturesPostPassesViewportsAndTheOverlayComposeTheFrame)
{
    // A camera drawing into a texture (what a skin preview does): it only clears to green.
    auto target = Texture::CreateRenderTarget(16, 16);
    GameObject* previewGo = GameObject::Create("Preview Camera");
    Camera* preview = previewGo->AddComponent<Camera>();
    preview->targetTexture = target;
    preview->m_clearFlags = CameraClearFlags::SolidColor;
    preview->m_backgroundColor = {0, 1, 0, 1};
    preview->m_cullingMask = LayerMask(0);
    preview->m_depth = -10;

    // The main camera clears to blue and is inverted by its post pass: yellow.
    GameObject* mainGo = GameObject::Create("Main Camera");
    Camera* main = mainGo->AddComponent<Camera>();
    main->m_clearFlags = CameraClearFlags::SolidColor;
    main->m_backgroundColor = {0, 0, 1, 1};
    InvertEffect* invert = mainGo->AddComponent<InvertEffect>();

    // A later camera in the right half of the bottom half clears to red.
    GameObject* cornerGo = GameObject::Create("Corner Camera");
    Camera* corner = cornerGo->AddComponent<Camera>();
    corner->m_clearFlags = CameraClearFlags::SolidColor;
    corner->m_backgroundColor = {1, 0, 0, 1};
    corner->m_rect = {0.5f, 0.0f, 0.5f, 0.5f};
    corner->m_depth = 1;

    // The overlay shows the target texture in the top-left corner and a grey square at the bottom left.
    const UiDrawList::OverlayBuilder savedBuilder = UiDrawList::GetOverlayBuilder();
    UiDrawList::SetOverlayBuilder(
        [&](UiDrawList& list, Vec2i size)
        {
            list.AddQuad(target.get(), {0, float(size.y - 20)}, {20, float(size.y)}, {0, 0}, {1, 1},
                         Color::White());
            list.AddQuad(nullptr, {0, 0}, {10, 10}, {0, 0}, {1, 1}, {0.5f, 0.5f, 0.5f, 1});
        });
    m_rs->Render();
    UiDrawList::SetOverlayBuilder(savedBuilder); // the canvas's builder, if a canvas installed one

    std::vector<uint8_t> rgba;
    Vec2i size;
    std::string error;
    ASSERT_TRUE(m_rs->ReadPixels(rgba, size, error)) << error;
    ASSERT_EQ(size, SIZE);
    EXPECT_EQ(invert->calls, 1);
    ExpectColor(At(rgba, size, 5, SIZE.y - 5), {0, 1, 0, 1}, "target texture through the overlay");
    ExpectColor(At(rgba, size, 40, 50), {1, 1, 0, 1}, "inverted main camera");
    ExpectColor(At(rgba, size, 80, 10), {1, 0, 0, 1}, "corner camera viewport");
    ExpectColor(At(rgba, size, 40, 10), {1, 1, 0, 1}, "left of the corner viewport");
    ExpectColor(At(rgba, size, 3, 3), {0.5f, 0.5f, 0.5f, 1}, "overlay quad");
    EXPECT_EQ(m_rs->LastFrameStats().cameras, 3);

    // The PNG runs top to bottom: its first row is the top of the screen.
    const std::string shot = TempPng("compose");
    ASSERT_TRUE(m_rs->SaveScreenshot(shot, error)) << error;
    const TestSupport::PngImage png = ReadPng(shot);
    ASSERT_EQ(png.w, SIZE.x);
    EXPECT_EQ(png.rgba[1], 255); // top-left is green
    EXPECT_EQ(png.rgba[0], 0);
    std::remove(shot.c_str());
}

// A shader that does not compile is reported once, and the meshes drawn with it still show, flat
// in their colour (so do those of a material without a shader), instead of leaving a hole.
TEST_F(OffscreenRenderTest, ShaderThatDoesNotCompileIsReportedAndItsMeshesDrawFlat)
{
    BuildScene();
    auto broken = std::make_shared<Material>(Shader::FromSource(
        "broken", "void main() { gl_Position = nope; }", "void main() { o_Color = vec4(1.0); }"));
    broken->SetColor({1, 0, 0, 1});
    GameObject* go = GameObject::Create("Broken");
    // Right in front of the camera, filling the middle of the view.
    go->transform()->SetPosition(
        {0, 4.0f - 3.0f * std::sin(glm::radians(28.0f)), -7.0f + 3.0f * std::cos(glm::radians(28.0f))});
    go->transform()->SetEulerAngles({28, 0, 0});
    go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(broken);
    Log::ClearCapture();
    m_rs->Render();
    m_rs->Render();
    EXPECT_EQ(Log::Count("Shader broken: vertex stage does not compile"), 1); // once, not every frame
    // The rest of the scene still drew: the sky is not black.
    std::vector<uint8_t> rgba;
    Vec2i size;
    std::string error;
    ASSERT_TRUE(m_rs->ReadPixels(rgba, size, error));
    EXPECT_GT(At(rgba, size, 2, size.y - 2).b, 0.5f);
    const auto middle = At(rgba, size, size.x / 2, size.y / 2);
    EXPECT_GT(middle.r, 0.9f);
    EXPECT_LT(middle.g, 0.1f);

    go->GetComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(nullptr));
    go->GetComponent<MeshRenderer>()->material()->SetColor({0, 1, 0, 1});
    m_rs->Render();
    ASSERT_TRUE(m_rs->ReadPixels(rgba, size, error));
    EXPECT_GT(At(rgba, size, size.x / 2, size.y / 2).g, 0.9f);
}

TEST(OffscreenGlesRender, BuiltInShadersCompileAsEssl300AndDrawWithoutErrors)
{
    // Phones run GLES 3.0: every shipped shader must stay in the common subset.
    TestSupport::CleanProcess clean;
    Screen::SetSizeOverride(SIZE);
    std::string error;
    auto video = CreateOffscreenVideoGles(SIZE, error);
    if (!video) GTEST_SKIP() << "no off-screen GLES here: " << error;
    Log::ClearCapture();
    const int errorsBefore = Log::ErrorCount();
    {
        World world;
        RenderSystem* rs = world.GetOrCreateSystem<RenderSystem>(video.get());
        GameObject* cam = GameObject::Create("Camera");
        cam->transform()->SetPosition({0, 4, -7});
        cam->transform()->SetEulerAngles({28, 0, 0});
        cam->AddComponent<Camera>()->m_clearFlags = CameraClearFlags::SolidColor;
        auto post = Material::Create("PostCopy");
        cam->AddComponent<FixedEffect>()->material = post.get();
        GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
        for (const char* shader : {"Lit", "Unlit", "Sprite", "Particle", "ParticleAdditive", "Text", "Line"})
        {
            GameObject* go = GameObject::Create(shader);
            go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
            go->AddComponent<MeshRenderer>()->SetSharedMaterial(
                Material::Create(shader, {0.8f, 0.4f, 0.2f, 1}));
        }
        GameObject::Create("Label")->AddComponent<WorldText>()->m_text = "GLES";
        const UiDrawList::OverlayBuilder savedBuilder = UiDrawList::GetOverlayBuilder();
        UiDrawList::SetOverlayBuilder(
            [](UiDrawList& l, Vec2i) {
                l.AddQuad(nullptr, {0, 0}, {8, 8}, {0, 0}, {1, 1}, Color::White());
            });
        rs->Render();
        UiDrawList::SetOverlayBuilder(savedBuilder);
        std::vector<uint8_t> rgba;
        Vec2i size;
        ASSERT_TRUE(rs->ReadPixels(rgba, size, error)) << error;
        EXPECT_EQ(At(rgba, size, 2, 2).r, 1.0f); // the UI shader drew
        EXPECT_GT(rs->LastFrameStats().drawCalls, 2);
    }
    EXPECT_EQ(Log::ErrorCount(), errorsBefore) << (Log::Entries().empty() ? "" : Log::Entries().back().text);
}

TEST_F(OffscreenRenderTest, QualityLevelSetsMultisamplingInTheWindow)
{
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPosition({0, 0, -3});
    Camera* c = cam->AddComponent<Camera>();
    c->m_clearFlags = CameraClearFlags::SolidColor;
    c->m_backgroundColor = Color::Black();
    GameObject* quad = GameObject::Create("Quad");
    quad->transform()->SetEulerAngles({0, 0, 17}); // slanted edges
    quad->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Quad);
    quad->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Create("Unlit", Color::White()));
    m_rs->SetAutoRender(true); // as in the window

    const auto greyPixels = [&]
    {
        m_rs->Render();
        std::vector<uint8_t> rgba;
        Vec2i size;
        std::string error;
        EXPECT_TRUE(m_rs->ReadPixels(rgba, size, error)) << error;
        int grey = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            grey += rgba[i] > 10 && rgba[i] < 245;
        return grey;
    };
    const int saved = QualitySettings::GetQualityLevel();
    QualitySettings::SetQualityLevel(0); // Low: no multisampling, hard edges
    EXPECT_EQ(greyPixels(), 0);
    QualitySettings::SetQualityLevel(2); // High: 4x, smoothed edges
    EXPECT_GT(greyPixels(), 40);
    QualitySettings::SetQualityLevel(saved);
    EXPECT_EQ(QualitySettings::Levels()[0].name, "Low");
    QualitySettings::SetQualityLevel(99);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), QualitySettings::LevelCount() - 1);
    QualitySettings::SetQualityLevel(saved);
}

TEST_F(OffscreenRenderTest, TheSunCastsShadowsOfOpaqueCastersOnReceiversAtEveryQuality)
{
    // Seen from straight above (the top of the image is +z); the sun shines down and towards +z,
    // so a tall block's shadow lies on the ground just beyond it.
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 9, 0});
    cam->transform()->SetEulerAngles({90, 0, 0});
    Camera* camera = cam->AddComponent<Camera>();
    camera->m_clearFlags = CameraClearFlags::SolidColor;
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->SetEulerAngles({55, 0, 0});
    Light* light = sun->AddComponent<Light>();
    MeshRenderer* ground = Add(PrimitiveType::Plane, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0.8f, 0.8f, 0.8f, 1});
    MeshRenderer* block = Add(PrimitiveType::Cube, {0, 1, 0}, {0, 0, 0}, {1, 2, 1}, {0.8f, 0.3f, 0.2f, 1});

    struct Case
    {
        const char* name;
        LightShadows shadows;
        bool casts, receives;
        float alpha; // of the block
        bool shadowed;
    };
    const Case cases[] = {
        {"soft", LightShadows::Soft, true, true, 1, true},
        {"hard", LightShadows::Hard, true, true, 1, true},
        {"the light casts none", LightShadows::None, true, true, 1, false},
        {"the block casts none", LightShadows::Soft, false, true, 1, false},
        {"the ground receives none", LightShadows::Soft, true, false, 1, false},
        {"a translucent block casts none", LightShadows::Soft, true, true, 0.5f, false},
    };
    const int savedQuality = QualitySettings::GetQualityLevel();
    const auto brightness = [&](const std::vector<uint8_t>& rgba, Vec3 world)
    {
        const Vec3 v = camera->WorldToViewportPoint(world);
        const Color c = At(rgba, SIZE, int(v.x * float(SIZE.x)), int(v.y * float(SIZE.y)));
        return c.r + c.g + c.b;
    };
    for (int quality = 0; quality < QualitySettings::LevelCount(); ++quality)
        for (const Case& c : cases)
        {
            QualitySettings::SetQualityLevel(quality);
            light->m_shadows = c.shadows;
            block->m_castShadows = c.casts;
            ground->m_receiveShadows = c.receives;
            block->material()->SetColor({0.8f, 0.3f, 0.2f, c.alpha});
            m_rs->Render();
            std::vector<uint8_t> rgba;
            Vec2i size;
            std::string error;
            ASSERT_TRUE(m_rs->ReadPixels(rgba, size, error)) << error;
            const std::string where = c.name + std::string(" at quality ") + std::to_string(quality);
            const RenderStats& stats = m_rs->LastFrameStats();
            EXPECT_EQ(stats.shadowPasses, c.shadows == LightShadows::None ? 0 : 1) << where;

            // Lit ground: the same everywhere away from the block (no acne, no stripes).
            const float lit = brightness(rgba, {-3, 0, -2});
            for (const Vec3 p : {Vec3(3, 0, -2), Vec3(-3, 0, 2.5f), Vec3(3, 0, 3), Vec3(0, 0, -1.5f)})
                EXPECT_NEAR(brightness(rgba, p), lit, 0.05f) << where << ": ground at " << p.x << ", " << p.z;
            // Right beyond the block's foot and halfway along the shadow: no gap under the caster.
            for (const float z : {0.65f, 1.1f})
                if (c.shadowed)
                    EXPECT_LT(brightness(rgba, {0, 0, z}), lit * 0.85f) << where << ": shadow at z " << z;
                else
                    EXPECT_NEAR(brightness(rgba, {0, 0, z}), lit, 0.05f) << where << ": no shadow at z " << z;
        }
    QualitySettings::SetQualityLevel(savedQuality);
}

TEST_F(OffscreenRenderTest, ASpriteScaledDownInTheWorldShowsItsAverageNotItsPixels)
{
    // A fine checkerboard seen from far away: with mipmaps every pixel is the mean grey; without,
    // each pixel picks whichever squares it happens to land on (and shimmers as things move).
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0.013f, 0.007f, -14});
    Camera* camera = cam->AddComponent<Camera>();
    camera->m_clearFlags = CameraClearFlags::SolidColor;
    camera->m_backgroundColor = Color::Black();
    constexpr int N = 128;
    std::vector<uint8_t> px(size_t(N * N * 4));
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
        {
            const uint8_t v = (x + y) % 2 ? 255 : 0;
            uint8_t* p = &px[size_t((y * N + x) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    auto checker = std::make_shared<Texture>();
    checker->SetPixels(N, N, px.data());
    GameObject* sign = GameObject::Create("Sign");
    SpriteRenderer* sprite = sign->AddComponent<SpriteRenderer>();
    sprite->SetSprite(checker);
    sprite->m_pixelsPerUnit = 32; // 4 m across, a dozen pixels on screen
    m_rs->Render();
    std::vector<uint8_t> rgba;
    Vec2i size;
    std::string error;
    ASSERT_TRUE(m_rs->ReadPixels(rgba, size, error)) << error;
    const Vec3 centre = camera->WorldToViewportPoint({0, 0, 0});
    const int cx = int(centre.x * float(SIZE.x)), cy = int(centre.y * float(SIZE.y));
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
        {
            const Color c = At(rgba, size, cx + dx, cy + dy);
            EXPECT_NEAR(c.r, 0.5f, 0.12f) << "pixel " << dx << ", " << dy;
        }
}
