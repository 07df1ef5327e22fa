// Lines, trails and sprites as camera-facing geometry: strip width across the line and the
// view, trail points over game time, sprite size from its texture.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
class StripRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Screen::SetSizeOverride({540, 960});
        GameObject* go = GameObject::Create("Camera");
        m_camera = go->AddComponent<Camera>();
    }

    RenderList Build()
    {
        RenderList list;
        list.Build(RenderView::FromCamera(*m_camera), RenderSystem::Get()->Renderers());
        return list;
    }
    void Frame()
    {
        m_now += 1.0 / 60.0;
        m_world.Step(1.0 / 60.0, m_now);
    }
    TestSupport::CleanProcess m_clean; // before the world, so it outlives it
    World m_world;
    Camera* m_camera = nullptr;
    double m_now = 0;
};
} // namespace

TEST_F(StripRendererTest, LineStripIsAsWideAsAskedAcrossTheLineAndTheView)
{
    LineRenderer* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    line->m_startWidth = line->m_endWidth = 0.4f;
    struct View
    {
        Vec3 position, euler;
        bool ortho;
        Vec3 across; // the strip's offset direction for a line along x
    };
    const View views[] = {
        {{0, 0, -10}, {0, 0, 0}, false, {0, 1, 0}}, // from the front: offsets up and down
        {{0, 10, 0}, {90, 0, 0}, false, {0, 0, 1}}, // from above: offsets along z
        {{0, 10, 0}, {90, 0, 0}, true, {0, 0, 1}},
    };
    for (const View& v : views)
    {
        m_camera->transform()->SetPosition(v.position);
        m_camera->transform()->SetEulerAngles(v.euler);
        m_camera->m_orthographic = v.ortho;
        const RenderList list = Build();
        ASSERT_EQ(list.batches.size(), 1u);
        ASSERT_EQ(list.vertices.size(), 12u); // two segments of two triangles
        for (const DynamicVertex& dv : list.vertices)
        {
            const Vec3 off = dv.position - Vec3(dv.position.x, 0, 0);
            EXPECT_NEAR(glm::length(off), 0.2f, 1e-4f);
            EXPECT_NEAR(std::abs(glm::dot(glm::normalize(off), v.across)), 1.0f, 1e-4f);
        }
    }
    // Colours run from start to end.
    line->m_startColor = {1, 0, 0, 1};
    line->m_endColor = {0, 0, 1, 1};
    const RenderList list = Build();
    EXPECT_EQ(list.vertices.front().color, Color(1, 0, 0, 1));
    EXPECT_EQ(list.vertices[6].color, Color(0.5f, 0, 0.5f, 1)); // the middle point starts the second segment
    EXPECT_EQ(list.vertices.back().color, Color(0, 0, 1, 1));
}

TEST_F(StripRendererTest, RoundCapsReachHalfTheWidthBeyondTheEnds)
{
    m_camera->transform()->SetPosition({0, 0, -10});
    m_camera->m_orthographic = true; // every view ray along +z: strip and caps lie in z = 0
    LineRenderer* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-2, 0, 0}, {2, 0, 0}});
    line->m_startWidth = line->m_endWidth = 0.4f;
    line->m_numCapVertices = 5;
    const RenderList list = Build();
    ASSERT_EQ(list.vertices.size(), 6u + 2u * 6u * 3u); // the segment, then 6 fan triangles per end
    float minX = 0, maxX = 0;
    for (const DynamicVertex& v : list.vertices)
    {
        minX = std::min(minX, v.position.x);
        maxX = std::max(maxX, v.position.x);
        EXPECT_NEAR(v.position.z, 0.0f, 1e-5f);
    }
    EXPECT_NEAR(minX, -2.2f, 1e-3f);
    EXPECT_NEAR(maxX, 2.2f, 1e-3f);
}

TEST_F(StripRendererTest, TrailKeepsPointsForItsLifetimeInGameTime)
{
    m_camera->transform()->SetPosition({0, 0, -20});
    GameObject* mover = GameObject::Create("Mover");
    TrailRenderer* trail = mover->AddComponent<TrailRenderer>();
    trail->m_time = 0.5f;
    trail->m_minVertexDistance = 0.05f;
    Frame(); // starts
    for (int i = 0; i < 20; ++i)
    {
        mover->transform()->SetPosition({0.1f * float(i), 0, 0});
        Frame();
    }
    EXPECT_EQ(trail->positionCount(), 20);
    for (int i = 0; i < 60; ++i)
        Frame(); // standing still: old points age out
    EXPECT_LE(trail->positionCount(), 1);
    // Paused game time keeps the trail as it is.
    for (int i = 0; i < 10; ++i)
    {
        mover->transform()->SetPosition({2.0f + 0.1f * float(i), 0, 0});
        Frame();
    }
    const int count = trail->positionCount();
    Time::SetTimeScale(0);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(trail->positionCount(), count);
    Time::SetTimeScale(1);
}

TEST_F(StripRendererTest, SpriteIsItsTexturePixelsOverPixelsPerUnit)
{
    m_camera->transform()->SetPosition({0, 0, -10});
    auto tex = std::make_shared<Texture>();
    tex->SetPixels(200, 100, nullptr);
    SpriteRenderer* sprite = GameObject::Create("Sprite")->AddComponent<SpriteRenderer>();
    sprite->SetSprite(tex, {0, 0, 0.5f, 1}); // the left half of the sheet
    sprite->m_pixelsPerUnit = 50;
    sprite->m_flipX = true;
    const RenderList list = Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].texture, tex.get());
    Vec3 lo(1e9f), hi(-1e9f);
    for (const DynamicVertex& v : list.vertices)
    {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    EXPECT_NEAR(hi.x - lo.x, 2.0f, 1e-5f); // 100 px / 50
    EXPECT_NEAR(hi.y - lo.y, 2.0f, 1e-5f);
    // Flipped: the left corner shows the right edge of the rectangle.
    EXPECT_FLOAT_EQ(list.vertices[0].position.x, -1.0f);
    EXPECT_FLOAT_EQ(list.vertices[0].uv.x, 0.5f);
}
