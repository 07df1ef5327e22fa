// Camera conversions: world <-> viewport <-> screen for both projections, agreement with the
// projection matrix the GPU uses, rays through screen points, render order and the main camera.
#include "engine/render/Camera.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
class CameraTest : public ::testing::Test
{
protected:
    void SetUp() override { Screen::SetSizeOverride({540, 960}); }

    Camera* MakeCamera(bool ortho, Vec3 position, Vec3 euler)
    {
        GameObject* go = GameObject::Create("Camera");
        go->transform()->SetPosition(position);
        go->transform()->SetEulerAngles(euler);
        Camera* c = go->AddComponent<Camera>();
        c->m_orthographic = ortho;
        c->m_orthographicSize = 7.5f;
        c->m_fieldOfView = 50.0f;
        return c;
    }
    TestSupport::CleanProcess m_clean; // before the world, so it outlives it
    World m_world;
};

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}
} // namespace

TEST_F(CameraTest, WorldToScreenAndBackReturnsThePointForBothProjections)
{
    const Vec3 points[] = {{0, 0, 0}, {3, 1, 4}, {-5, 2.5f, 12}, {0.25f, -1, 30}, {8, 0, -2}};
    for (bool ortho : {false, true})
    {
        Camera* cam = MakeCamera(ortho, {1, 10, -12}, {35, -20, 5});
        for (const Vec3& p : points)
        {
            const Vec3 s = cam->WorldToScreenPoint(p);
            ASSERT_GT(s.z, 0) << "point must be in front of the camera";
            ExpectNear(cam->ScreenToWorldPoint(s), p, 1e-3f, ortho ? "orthographic" : "perspective");
            const Vec3 v = cam->WorldToViewportPoint(p);
            ExpectNear(cam->ViewportToWorldPoint(v), p, 1e-3f, "viewport");
        }
        Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ScreenPointsMatchWhatTheProjectionMatrixDraws)
{
    // The GPU places a vertex by ViewProjection; WorldToScreenPoint must put it on the same pixel.
    for (bool ortho : {false, true})
    {
        Camera* cam = MakeCamera(ortho, {0, 6, -9}, {30, 10, 0});
        cam->m_rect = {0.25f, 0.1f, 0.5f, 0.8f};
        const Vec4 r = cam->PixelRect();
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(2, 1, 3), Vec3(-3, 0.5f, 8)})
        {
            const Vec4 clip = cam->ViewProjection() * Vec4(p, 1);
            const Vec3 ndc = Vec3(clip) / clip.w;
            const Vec2 pixel(r.x + (ndc.x + 1) * 0.5f * r.z, r.y + (ndc.y + 1) * 0.5f * r.w);
            const Vec3 s = cam->WorldToScreenPoint(p);
            EXPECT_NEAR(s.x, pixel.x, 0.01f) << (ortho ? "ortho" : "persp");
            EXPECT_NEAR(s.y, pixel.y, 0.01f) << (ortho ? "ortho" : "persp");
            EXPECT_GT(ndc.z, -1.0f);
            EXPECT_LT(ndc.z, 1.0f);
        }
        Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, ScreenConventionsOriginBottomLeftDepthAlongForward)
{
    Camera* cam = MakeCamera(false, {0, 0, 0}, {0, 0, 0});
    // Straight ahead lands in the middle of the screen at its distance.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {270, 480, 10}, 1e-3f, "centre");
    // Up and right in the world are up and right on the screen.
    const Vec3 upRight = cam->WorldToScreenPoint({1, 1, 10});
    EXPECT_GT(upRight.x, 270);
    EXPECT_GT(upRight.y, 480);
    // The top edge of the view at distance d is d * tan(fov / 2) above the axis.
    const float top = 10.0f * std::tan(25.0f * Math::DEG2RAD);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, top, 10}).y, 960, 0.01f);

    cam->m_orthographic = true;
    // Orthographic size is half the view height.
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 7.5f, 3}).y, 960, 0.01f);
    EXPECT_NEAR(cam->WorldToScreenPoint({0, -7.5f, 3}).y, 0, 0.01f);
}

TEST_F(CameraTest, RaysThroughScreenPointsHitThePointsThatProjectThere)
{
    for (bool ortho : {false, true})
    {
        Camera* cam = MakeCamera(ortho, {2, 8, -10}, {40, 0, 0});
        const Vec3 target(1.5f, 0, 2);
        const Vec3 s = cam->WorldToScreenPoint(target);
        const Ray ray = cam->ScreenPointToRay({s.x, s.y});
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // Intersect with the ground plane y = 0.
        const float t = -ray.origin.y / ray.direction.y;
        ExpectNear(ray.GetPoint(t), target, 1e-3f, ortho ? "ortho ray" : "perspective ray");
        Object::DestroyImmediate(cam->gameObject());
    }
}

TEST_F(CameraTest, MainCameraIsTheEnabledOneTaggedMainCameraAndOrderFollowsDepth)
{
    Camera* a = MakeCamera(false, {}, {});
    Camera* b = MakeCamera(false, {}, {});
    Camera* c = MakeCamera(false, {}, {});
    a->m_depth = 5;
    b->m_depth = -1;
    c->m_depth = 5;
    EXPECT_EQ(Camera::main(), nullptr);
    b->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    b->SetEnabled(true);
    const auto order = Camera::allCameras();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], b);
    EXPECT_EQ(order[1], a); // equal depths keep enabling order
    EXPECT_EQ(order[2], c);
}
