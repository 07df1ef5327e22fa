// The shadow map's fit to a view (CPU), and the rule that nothing is drawn for it without a
// video device (headless runs without a screenshot).
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shadows.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
RenderView GameCamera(float pitch, Vec3 position)
{
    RenderView v;
    const Quat r(glm::radians(Vec3(pitch, 0, 0)));
    v.view = glm::mat4_cast(glm::inverse(r)) * glm::translate(Mat4(1.0f), -position);
    v.projection = glm::perspectiveLH_NO(glm::radians(50.0f), 540.0f / 960.0f, 0.3f, 1000.0f);
    v.position = position;
    v.forward = r * Vec3(0, 0, 1);
    return v;
}
} // namespace

TEST(ShadowFit, TheMapCoversTheGroundTheCameraSeesAndHoldsStillToTheTexel)
{
    const RenderView camera = GameCamera(45, {0, 14, -12});
    const Vec3 sun = Quat(glm::radians(Vec3(50, -30, 0))) * Vec3(0, 0, 1);
    ShadowFit fit;
    fit.mapSize = 1024;
    fit.maxDistance = 60;
    RenderView light;
    ASSERT_TRUE(FitShadowView(camera, sun, fit, light));
    EXPECT_TRUE(light.orthographic);
    EXPECT_EQ(light.pixelSize, Vec2i(1024, 1024));
    const Mat4 toMap = ShadowTextureMatrix(light);
    const Mat4 inv = glm::inverse(camera.projection * camera.view);
    // Ground seen at the corners and the centre of the screen, and a caster's top above them.
    for (const Vec2 ndc : {Vec2(-1, -1), Vec2(1, -1), Vec2(1, 1), Vec2(-1, 1), Vec2(0, 0)})
    {
        const Vec4 a = inv * Vec4(ndc, -1, 1), b = inv * Vec4(ndc, 1, 1);
        const Vec3 pa = Vec3(a) / a.w, pb = Vec3(b) / b.w;
        const Vec3 ground = pa + (pb - pa) * (pa.y / (pa.y - pb.y));
        const Vec4 m = toMap * Vec4(ground, 1);
        EXPECT_GT(m.x, 0.0f) << ndc.x << ", " << ndc.y;
        EXPECT_LT(m.x, 1.0f) << ndc.x << ", " << ndc.y;
        EXPECT_GT(m.y, 0.0f) << ndc.x << ", " << ndc.y;
        EXPECT_LT(m.y, 1.0f) << ndc.x << ", " << ndc.y;
        EXPECT_GT(m.z, 0.0f) << ndc.x << ", " << ndc.y;
        EXPECT_LT(m.z, 1.0f) << ndc.x << ", " << ndc.y;
        // A caster standing there, as tall as the fit allows, lies within the map's depth
        // (what it shades lies along the light, so its x and y need no room of their own).
        const Vec4 top = toMap * Vec4(ground + Vec3(0, fit.casterHeight, 0), 1);
        EXPECT_GT(top.z, 0.0f) << ndc.x << ", " << ndc.y;
    }
    // A small move of the camera moves the map by whole texels only.
    RenderView moved;
    ASSERT_TRUE(FitShadowView(GameCamera(45, {0.013f, 14, -11.991f}), sun, fit, moved));
    const float texel = 2.0f / light.projection[0][0] / 1024.0f;
    const float shift = (moved.projection[3][0] - light.projection[3][0]) / light.projection[0][0];
    EXPECT_NEAR(std::remainder(shift, texel), 0.0f, texel * 1e-2f);
}

TEST(ShadowFit, AHighCameraIsCoveredAroundWhereItLooksNotOnlyNearItself)
{
    // 31 m from the ground it looks at, with a limit of 30: the distance counts from that point.
    const RenderView camera = GameCamera(45, {0, 22, -22});
    ShadowFit fit;
    fit.mapSize = 512;
    fit.maxDistance = 30;
    RenderView light;
    ASSERT_TRUE(FitShadowView(camera, Vec3(-0.3f, -0.8f, 0.5f), fit, light));
    const Mat4 toMap = ShadowTextureMatrix(light);
    for (const float z : {-5.0f, 0.0f, 10.0f})
    {
        const Vec4 m = toMap * Vec4(0, 0, z, 1);
        EXPECT_TRUE(m.x > 0 && m.x < 1 && m.y > 0 && m.y < 1) << "ground at z " << z;
    }
}

TEST(ShadowFit, AViewOfTheSkyAloneHasNothingToFit)
{
    ShadowFit fit;
    RenderView light;
    EXPECT_FALSE(FitShadowView(GameCamera(-60, {0, 10, 0}), Vec3(0, -1, 0.3f), fit, light));
}

TEST(ShadowFit, WithoutAVideoDeviceNoShadowMapIsDrawn)
{
    // What a headless run without --screenshot has: the null renderer.
    TestSupport::CleanProcess clean;
    World world;
    Screen::SetSizeOverride({54, 96});
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition({0, 9, -6});
    cam->transform()->SetEulerAngles({50, 0, 0});
    cam->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, -30, 0});
    GameObject* block = GameObject::Create("Block");
    block->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
    block->AddComponent<MeshRenderer>();
    RenderSystem* rs = world.GetOrCreateSystem<RenderSystem>();
    ASSERT_EQ(rs->Video(), nullptr);
    rs->SetAutoRender(true);
    for (int i = 0; i < 3; ++i)
        world.Step(1.0 / 60.0, 1.0 + i / 60.0);
    rs->Render();
    EXPECT_EQ(rs->RenderedFrames(), 0);
    EXPECT_EQ(rs->LastFrameStats().shadowPasses, 0);
    EXPECT_EQ(rs->LastFrameStats().shadowCasters, 0);
}
