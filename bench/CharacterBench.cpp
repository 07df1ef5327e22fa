// Character movement cost: 200 characters walking on one 60 x 60 m ground, each steered in a slow
// circle. Timed: the movement step and the heading smoothing of all 200 per physics step, with the
// physics engine's own step outside the timing (it runs between iterations); and, for scale, the
// whole frame (one physics step) with the engine included.
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
using namespace Engine;

constexpr int CHARACTERS = 200;
constexpr double STEP = 0.02; // [s] one physics step per frame

// Walks in a circle: the wish turns a little every step.
class CircleInput final : public Game::ICharacterInput
{
public:
    Vec2 GetInputVector() override
    {
        m_angle += 0.02f;
        return {std::cos(m_angle), std::sin(m_angle)};
    }
    float m_angle = 0.0f;
};

struct Level
{
    std::unique_ptr<World> world;
    double realtime = 0.0;
    std::vector<Game::CharacterMovement*> movements;
    std::vector<Game::CharacterTransform*> headings;

    Level()
    {
        Time::Reset();
        world = std::make_unique<World>();
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->SetSize(Vec3(60, 1, 60));
        for (int i = 0; i < CHARACTERS; ++i)
        {
            GameObject* go = GameObject::Create("Enemy");
            go->SetTag("Enemy");
            go->transform()->SetPosition(
                Vec3(float(i % 20) * 2.5f - 25.0f, 0.05f, float(i / 20) * 2.5f - 12.5f));
            auto* body = go->AddComponent<Rigidbody>();
            body->SetFreezeRotation(true);
            auto* capsule = go->AddComponent<CapsuleCollider>();
            capsule->SetRadius(0.4f);
            capsule->SetHeight(1.8f);
            capsule->SetCenter(Vec3(0, 0.9f, 0));
            go->AddComponent<CircleInput>()->m_angle = float(i);
            headings.push_back(go->AddComponent<Game::CharacterTransform>());
            auto* status = go->AddComponent<Game::CharacterStatus>();
            status->m_stats.maxHealth = 10;
            status->m_stats.movementSpeed = 0.5f;
            movements.push_back(go->AddComponent<Game::CharacterMovement>());
        }
        for (int i = 0; i < 50; ++i)
            Step(); // started and walking
    }
    ~Level()
    {
        world.reset();
        Time::Reset();
    }
    void Step()
    {
        realtime += STEP;
        world->Step(STEP, realtime);
    }
    // The characters' own work of one physics step.
    void CharacterStep()
    {
        Time::SetInPhysicsStep(true);
        for (Game::CharacterMovement* m : movements)
            m->OnPhysicsStep();
        for (Game::CharacterTransform* h : headings)
            h->OnPhysicsStep();
        Time::SetInPhysicsStep(false);
    }
};

void BM_Characters200MovementAndHeading(benchmark::State& state)
{
    Level level;
    for (auto _ : state)
    {
        level.CharacterStep();
        state.PauseTiming();
        level.Step(); // the engine's step (and the characters' own once more) outside the timing
        state.ResumeTiming();
    }
    state.counters["time_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * CHARACTERS,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Characters200MovementAndHeading)->Unit(benchmark::kMicrosecond);

void BM_Characters200WholeFrame(benchmark::State& state)
{
    Level level;
    for (auto _ : state)
        level.Step();
}
BENCHMARK(BM_Characters200WholeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
