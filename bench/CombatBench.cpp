// Cost of a melee brawl: 60 characters (30 fighting units against 30 enemies) pressed together in
// one 15 x 6 m area on the kit's rig, every melee trigger seeing a foe on every physics step, the
// swings running and the units' weapons hitting. Timed: one whole frame of one physics step.
#include "engine/core/GameObject.h"
#include "engine/core/Services.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterAnimator.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"
#include "game/combat/CharacterInteractionTrigger.h"
#include "game/combat/CombatLevel.h"
#include "game/combat/ResourceHitter.h"
#include "game/core/Functions.h"
#include "game/core/UnitRegistry.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Engine;

// Builds a grid of facing pairs, lets them start swinging, then times whole world steps. Brawl
// owns the world and the two objects the fight looks up, the combat level and the unit registry,
// so both are registered before the first character is made. Make assembles each fighter from
// components, and Step drives the warm-up and the timed loop alike.
constexpr int PAIRS = 30;
constexpr double STEP = 0.02; // [s] one physics step per frame

// Brawlers stay where they stand: the measurement is of the swings, not of the walking.
class StillInput final : public Game::ICharacterInput
{
public:
    Engine::Vec2 GetInputVector() override { return Engine::Vec2(0.0f); }
};

// Reports one fixed state and ignores kills, so the fight can't end however many iterations run.
class Fighting final : public Game::ICombatLevel
{
public:
    Game::LevelState FightState() const override { return Game::LevelState::Fighting; }
    void AddEnemyKill() override {}
};

struct Brawl
{
    std::unique_ptr<World> world;
    double realtime = 0.0;
    Fighting level;
    Game::UnitRegistry units;
    Game::ResourceHitter* anyHitter = nullptr;

    Brawl()
    {
        // The clock is shared by the whole process, so it is reset here and again on teardown to
        // keep benchmarks from affecting each other.
        Time::Reset();
        world = std::make_unique<World>();
        // Services live in the current world's slots, so the world must exist first.
        Services::Set<Game::ICombatLevel>(&level);
        Game::IUnitRegistry::SetCurrent(&units);
        GameObject* ground = GameObject::Create("Ground");
        ground->transform()->SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<BoxCollider>()->SetSize(Vec3(40, 1, 40));
        AssetRef<Template> rig;
        std::string error;
        rig.Load("templates/characters/kit/Humanoid.json", error);
        for (int i = 0; i < PAIRS; ++i)
        {
            // Ten columns 1.5 m apart and three rows 2 m apart: pair 13 gets x = 3 * 1.5 - 7.5 =
            // -3 and z = 1 * 2 - 3 = -1.
            const float x = float(i % 10) * 1.5f - 7.5f;
            const float z = float(i / 10) * 2.0f - 3.0f;
            Make("PlayerUnit", Vec3(x, 0, z), 0.0f, rig.Get(), true);
            // The foe stands 1.1 m ahead, turned to face its unit. With radii of 0.35 the capsules
            // start 0.4 m apart, well inside the 1.5 m that the attack sphere reaches (0.6 + 0.9).
            Make("Enemy", Vec3(x, 0, z + 1.1f), 180.0f, rig.Get(), false);
        }
        for (int i = 0; i < 30; ++i)
            Step(); // started and swinging
    }
    ~Brawl()
    {
        // The world must go first: members are destroyed in reverse order, so without this the
        // level and registry would die before the characters that use them.
        world.reset();
        Time::Reset();
    }
    void Make(const char* tag, Vec3 position, float yaw, const Template* rig, bool armed)
    {
        GameObject* go = GameObject::Create(tag);
        go->SetTag(tag);
        go->transform()->SetPosition(position);
        go->transform()->SetRotation(Math::Euler(0, yaw, 0));
        go->AddComponent<Rigidbody>()->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.35f);
        capsule->SetHeight(1.8f);
        capsule->SetCenter(Vec3(0, 0.9f, 0));
        go->AddComponent<StillInput>();
        go->AddComponent<Game::CharacterTransform>();
        auto* status = go->AddComponent<Game::CharacterStatus>();
        status->m_stats.maxHealth = 1000000; // nobody falls during the measurement
        status->m_stats.strength = 1;
        status->m_stats.movementSpeed = 0.5f;
        status->m_showHealthbar = false;
        status->m_takeDamageForceScale = 0.0f;
        status->m_takeDamageForceY = 0.0f;
        go->AddComponent<Game::CharacterMovement>();
        // Without a rig the fighter gets no model and no animator.
        if (rig)
        {
            GameObject* model = Instantiate(*rig, go->transform());
            model->AddComponent<Game::CharacterAnimator>();
        }
        GameObject* reach = GameObject::Create("Attack", go->transform());
        auto* sphere = reach->AddComponent<SphereCollider>();
        sphere->SetTrigger(true);
        sphere->SetRadius(0.9f);
        sphere->SetCenter(Vec3(0, 0.9f, 0.6f));
        reach->AddComponent<Game::CharacterInteractionTrigger>();
        if (armed)
        {
            GameObject* weapon = GameObject::Create("Weapon", go->transform());
            auto* box = weapon->AddComponent<BoxCollider>();
            box->SetTrigger(true);
            // The box spans z from 0.25 to 1.45 and x from -0.6 to 0.6, so it covers the foe ahead
            // but not the neighbouring columns.
            box->SetCenter(Vec3(0, 0.9f, 0.85f));
            box->SetSize(Vec3(1.2f, 1.2f, 1.2f));
            // Each armed unit overwrites this, so the last one made is kept.
            anyHitter = weapon->AddComponent<Game::ResourceHitter>();
        }
        units.Add(status, Game::Functions::GetCharacterTypeByTag(tag));
    }
    void Step()
    {
        realtime += STEP;
        world->Step(STEP, realtime);
    }
};

void BM_Melee60WholeFrame(benchmark::State& state)
{
    Brawl brawl;
    for (auto _ : state)
        brawl.Step();
    // Counts one unit's hits, warm-up included; a zero would show that its swings weren't landing.
    state.counters["hits_so_far"] = brawl.anyHitter ? brawl.anyHitter->EnemyHits() : 0;
    // An inverted rate gives seconds per character and frame: 1000 frames in 0.3 s is 0.3 / 60,000
    // = 5 µs.
    state.counters["time_per_character"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * PAIRS * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Melee60WholeFrame)->Unit(benchmark::kMicrosecond);

} // namespace
