// Physics step cost: 500 loose bodies (loot-sized boxes and balls) dropped over a 30 x 30 m ground,
// timed per physics step while they settle and once they lie still.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace
{
using namespace Engine;

constexpr int BODIES = 500;
constexpr double STEP = 0.02; // [s] the default fixed step; one physics step per frame

struct Scene
{
    std::unique_ptr<World> world;
    double realtime = 0.0;

    Scene()
    {
        Time::Reset();
        world = std::make_unique<World>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
        uint32_t seed = 12345;
        auto next = [&seed]()
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < BODIES; ++i)
        {
            GameObject* go = GameObject::Create("Loot");
            go->transform()->SetPosition(Vec3(next() * 30 - 15, 0.5f + next() * 4.0f, next() * 30 - 15));
            go->transform()->SetEulerAngles(Vec3(next() * 360, next() * 360, next() * 360));
            if (i % 2 == 0)
                go->AddComponent<BoxCollider>()->SetSize(Vec3(0.4f, 0.25f, 0.6f));
            else
                go->AddComponent<SphereCollider>()->SetRadius(0.2f);
            auto* rb = go->AddComponent<Rigidbody>();
            rb->SetMass(0.5f);
            rb->SetDrag(0.5f);
            rb->SetAngularDrag(0.5f);
        }
    }
    ~Scene()
    {
        world.reset();
        Time::Reset();
    }
    // One frame = one physics step; returns its wall time [ms].
    double Step()
    {
        realtime += STEP;
        const auto t0 = std::chrono::steady_clock::now();
        world->Step(STEP, realtime);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
};

// Each iteration: a fresh scene, its first 5 s of physics (250 steps); making and destroying
// the scene are left out.
void BM_Physics500BodiesSettling(benchmark::State& state)
{
    double total = 0.0, worst = 0.0;
    int steps = 0, awake = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int i = 0; i < 250; ++i)
        {
            const double ms = scene->Step();
            total += ms;
            worst = std::max(worst, ms);
            ++steps;
        }
        state.PauseTiming(); // the scene's making and its destruction are not the steps' cost
        awake = scene->world->GetSystem<PhysicsWorld>()->AwakeBodyCount();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["ms_per_step"] = total / steps;
    state.counters["worst_step_ms"] = worst;
    state.counters["awake_after_5s"] = awake;
}
BENCHMARK(BM_Physics500BodiesSettling)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration: one physics step of a scene whose bodies have had 15 s to come to rest.
void BM_Physics500BodiesAtRest(benchmark::State& state)
{
    Scene scene;
    for (int i = 0; i < 750; ++i)
        scene.Step();
    const int awake = scene.world->GetSystem<PhysicsWorld>()->AwakeBodyCount();
    for (auto _ : state)
        scene.Step();
    state.counters["awake_bodies"] = awake;
}
BENCHMARK(BM_Physics500BodiesAtRest)->Unit(benchmark::kMicrosecond);
} // namespace
