// Particle systems: bursts and continuous emission on the virtual clock, the end of a
// non-looping system, stopping, and that drawing never changes the simulation.
#include "engine/render/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
constexpr double DT = 1.0 / 60.0;

class ParticleSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Screen::SetSizeOverride({540, 960}); }

    ParticleSystem* Make(bool looping, float duration, float rate, std::vector<ParticleBurst> bursts,
                         float lifetime = 10.0f)
    {
        GameObject* go = GameObject::Create("Fx");
        ParticleSystem* ps = go->AddComponent<ParticleSystem>();
        // Set before the first frame: play on awake happened at creation with the defaults.
        ps->Stop(true);
        ps->m_looping = looping;
        ps->m_duration = duration;
        ps->m_rateOverTime = rate;
        ps->m_bursts = std::move(bursts);
        ps->m_startLifetime = {lifetime, lifetime};
        ps->Play();
        return ps;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            m_now += DT;
            m_world.Step(DT, m_now);
        }
    }
    TestSupport::CleanProcess m_clean; // before the world, so it outlives it
    World m_world;
    double m_now = 0.0;
};
} // namespace

TEST_F(ParticleSystemTest, EmissionFollowsRateAndBurstTimesInGameTime)
{
    struct Case
    {
        float rate;
        std::vector<ParticleBurst> bursts;
        int frames;
        int expected;
    };
    const Case cases[] = {
        {30.0f, {}, 60, 30},                    // 1 s at 30/s
        {0.0f, {{0.0f, 12, 1, 0.0f}}, 1, 12},   // a burst at the start, on the first frame
        {0.0f, {{0.5f, 5, 1, 0.0f}}, 29, 0},    // not yet at 0.483 s
        {0.0f, {{0.5f, 5, 1, 0.0f}}, 31, 5},    // fired by 0.517 s
        {0.0f, {{0.0f, 4, 3, 0.25f}}, 60, 12},  // three repeats 0.25 s apart
        {10.0f, {{0.0f, 20, 1, 0.0f}}, 30, 25}, // both together
    };
    for (const Case& c : cases)
    {
        ParticleSystem* ps = Make(false, 5.0f, c.rate, c.bursts);
        Frames(c.frames);
        EXPECT_EQ(ps->particleCount(), c.expected) << "rate " << c.rate << ", frames " << c.frames;
        Object::DestroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, NonLoopingSystemFinishesWhenItsLastParticleDies)
{
    ParticleSystem* ps = Make(false, 0.5f, 0.0f, {{0.0f, 8, 1, 0.0f}}, 1.0f);
    Frames(1);
    EXPECT_TRUE(ps->IsAlive());
    EXPECT_EQ(ps->particleCount(), 8);
    Frames(40); // past the duration: no more emission, particles still alive
    EXPECT_FALSE(ps->IsEmitting());
    EXPECT_TRUE(ps->IsAlive());
    Frames(30); // past 1 s of lifetime
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_TRUE(ps->HasFinished());

    // A looping system keeps going until stopped; stopping lets the living ones run out.
    ParticleSystem* loop = Make(true, 0.5f, 20.0f, {}, 0.3f);
    Frames(120);
    EXPECT_TRUE(loop->IsEmitting());
    EXPECT_GT(loop->particleCount(), 0);
    loop->Stop();
    Frames(30);
    EXPECT_EQ(loop->particleCount(), 0);
    EXPECT_FALSE(loop->IsAlive());
}

TEST_F(ParticleSystemTest, GameTimePausedMeansNoSimulationUnlessUnscaled)
{
    ParticleSystem* scaled = Make(true, 5.0f, 60.0f, {});
    ParticleSystem* unscaled = Make(true, 5.0f, 60.0f, {});
    unscaled->m_useUnscaledTime = true;
    Time::SetTimeScale(0.0f);
    Frames(30);
    EXPECT_EQ(scaled->particleCount(), 0);
    EXPECT_EQ(unscaled->particleCount(), 30);
    Time::SetTimeScale(1.0f);
}

TEST_F(ParticleSystemTest, DrawingDoesNotChangeTheSimulation)
{
    GameObject* camGo = GameObject::Create("Camera");
    camGo->transform()->SetPosition({0, 0, -10});
    Camera* cam = camGo->AddComponent<Camera>();
    ParticleSystem* a = Make(true, 1.0f, 25.0f, {{0.0f, 10, 1, 0.0f}}, 0.7f);
    a->m_gravityModifier = 1.0f;
    Frames(45);
    const int before = a->particleCount();
    Bounds b1;
    ASSERT_TRUE(a->WorldBounds(b1));
    // Emitting draws for several views must leave the particles where they are.
    for (int i = 0; i < 3; ++i)
    {
        RenderList list;
        list.Build(RenderView::FromCamera(*cam), RenderSystem::Get()->Renderers());
        ASSERT_EQ(list.batches.size(), 1u);
        EXPECT_EQ(list.batches[0].vertexCount, size_t(before) * 6);
    }
    Bounds b2;
    a->WorldBounds(b2);
    EXPECT_EQ(a->particleCount(), before);
    EXPECT_EQ(b1.center, b2.center);
    EXPECT_EQ(b1.extents, b2.extents);
}
