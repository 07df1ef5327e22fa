// Rendering through off-screen GL (Mesa llvmpipe): a small lit scene compared with a stored
// reference image within a tolerance, and the screenshot path.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/Offscreen.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/text/WorldText.h"

#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

using namespace Engine;

namespace
{
constexpr Vec2i SIZE{96, 72};
const char* REFERENCE = TOLLBROOK_SOURCE_DIR "/tests/fixtures/render/lit_scene_96x72.png";

class OffscreenRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Screen::SetSizeOverride(SIZE);
        RenderSettings::Reset();
        std::string error;
        m_video = CreateOffscreenVideo(SIZE, error);
        if (!m_video) GTEST_SKIP() << "no off-screen GL here: " << error;
        m_world = std::make_unique<World>();
        m_rs = m_world->GetOrCreateSystem<RenderSystem>(m_video.get());
    }
    void TearDown() override
    {
        m_world.reset();
        m_video.reset();
        Screen::SetSizeOverride({0, 0});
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
        Add(PrimitiveType::Sphere, {0.2f, 0.6f, 0.8f}, {0, 0, 0}, {1.2f, 1.2f, 1.2f}, {0.95f, 0.85f, 0.3f, 1});
        Add(PrimitiveType::Cylinder, {1.9f, 0.5f, -0.3f}, {0, 0, 0}, {0.8f, 0.5f, 0.8f}, {0.3f, 0.45f, 0.9f, 1});
        // Translucent: the ground must show through it.
        Add(PrimitiveType::Cube, {0.6f, 0.25f, -2.2f}, {0, 0, 0}, {1.5f, 0.5f, 0.5f}, {1, 1, 1, 0.4f});
    }

    std::unique_ptr<VideoDevice> m_video;
    std::unique_ptr<World> m_world;
    RenderSystem* m_rs = nullptr;
};

struct Image
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba; // top to bottom, as in the file
};

Image ReadPng(const std::string& path)
{
    Image img;
    int n = 0;
    stbi_uc* p = stbi_load(path.c_str(), &img.w, &img.h, &n, 4);
    if (p)
    {
        img.rgba.assign(p, p + size_t(img.w) * size_t(img.h) * 4);
        stbi_image_free(p);
    }
    return img;
}
} // namespace

TEST_F(OffscreenRenderTest, LitSceneMatchesTheReferenceImage)
{
    BuildScene();
    const std::string shot = ::testing::TempDir() + "lit_scene.png";
    std::string error;
    ASSERT_TRUE(m_rs->SaveScreenshot(shot, error)) << error;
    EXPECT_EQ(Log::ErrorCount(), 0);

    if (std::getenv("TOLLBROOK_UPDATE_REFERENCE"))
    {
        std::ifstream in(shot, std::ios::binary);
        std::ofstream out(REFERENCE, std::ios::binary);
        out << in.rdbuf();
    }
    const Image got = ReadPng(shot), want = ReadPng(REFERENCE);
    ASSERT_EQ(got.w, SIZE.x);
    ASSERT_EQ(got.h, SIZE.y);
    ASSERT_EQ(want.w, got.w) << "reference missing or of another size: " << REFERENCE;
    ASSERT_EQ(want.h, got.h);
    // Rasterisers differ in the last bit and at edges: a small per-channel tolerance, and only
    // a few pixels may go beyond it.
    int bad = 0;
    int worst = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i)
    {
        const int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
        worst = std::max(worst, d);
        if (d > 12) ++bad;
    }
    EXPECT_LE(bad, int(got.rgba.size() / 200)) << "channels off by more than 12: " << bad << ", worst " << worst
                                                << "; got " << shot;
}
