// A world for character tests: frames of one physics step, a level context the test fills in,
// characters built in code (body, capsule, status, movement, heading, input), and a recorder
// of the sounds played.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/LayerCollisionMatrix.h"
#include "engine/physics/Rigidbody.h"
#include "game/camera/CameraMovement.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterMovement.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/characters/ICharacterInput.h"
#include "game/core/Functions.h"
#include "game/core/GameManagerData.h"
#include "game/core/UnitRegistry.h"
#include "game/save/SaveDataManager.h"
#include "helpers/audio/BaseAudioManager2D.h"
#include "helpers/ui/UIJoystick.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace CharacterTest
{
using namespace Engine;

// The input a test sets.
class ScriptedInput final : public Game::ICharacterInput
{
public:
    Vec2 GetInputVector() override { return value; }
    // Stays in force until the test changes it, so one assignment keeps a character walking over
    // many steps. Zero means no input.
    Vec2 value{0.0f};
};

// Records the sound ids asked for.
class SoundRecorder final : public Helpers::BaseAudioManager2D
{
public:
    void PlaySound(std::string_view soundId) override { played.emplace_back(soundId); }
    // Counts exact matches over all sounds since the recorder was made; nothing resets the list,
    // so compare with an earlier count to see what is new.
    int Count(const std::string& id) const
    {
        int n = 0;
        for (const std::string& s : played)
            n += s == id;
        return n;
    }
    std::vector<std::string> played;
};

// Answers from plain fields, so a test changes the level's state by assigning to them. It starts
// with the level playing and with no player, camera rig or joystick; a test that needs one has to
// set it.
class FakeContext final : public Game::ICharacterContext
{
public:
    bool IsLevelPlaying() const override { return playing; }
    float KillY() const override { return killY; }
    Game::CharacterStatus* Player() const override { return player.Get(); }
    Game::CameraMovement* CameraRig() const override { return rig.Get(); }
    Helpers::UIJoystick* Joystick() const override { return joystick.Get(); }

    bool playing = true;
    float killY = DEFAULT_KILL_Y;
    Ref<Game::CharacterStatus> player;
    Ref<Game::CameraMovement> rig;
    Ref<Helpers::UIJoystick> joystick;
};

// SetUp installs the context and the unit registry as the current ones by address, and Make gives
// each status pointers to save and data. These members therefore have to stay in place for the
// whole test, and a change to them reaches characters already made.
class CharacterFixture : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The matrix is process-wide state, so it is loaded afresh here and again in TearDown to
        // keep one test's changes from the next.
        LayerCollisionMatrix::Reload();
        save.Data().m_buffs = {std::nullopt, std::nullopt, std::nullopt, std::nullopt};
        // All five stats at level 0 point at row 0, the only row the table below has. A test that
        // raises a level must add rows to match.
        save.Data().m_statLevels = {0, 0, 0, 0, 0};
        Game::Stats row; // the player's stats at level 0
        row.movementSpeed = 1.0f;
        row.maxHealth = 10;
        data.m_playerStatsByLevel = {row};
        Game::ICharacterContext::SetCurrent(&context);
        Game::IUnitRegistry::SetCurrent(&units);
    }
    void TearDown() override
    {
        WorldTest::TearDown(); // the context and the registry go with the world
        LayerCollisionMatrix::Reload();
    }

    // Frames of 0.02 s: one physics step each.
    void Steps(int n = 1)
    {
        for (int i = 0; i < n; ++i)
        {
            // Real time is passed beside the frame time and keeps adding up across calls, also
            // while the time scale is 0; the buff test depends on that.
            m_realtime += 0.02;
            world->Step(0.02, m_realtime);
        }
    }

    SoundRecorder* Sounds()
    {
        // Made on the first call and reused afterwards. Call it before the action whose sounds are
        // to be counted, since nothing is recorded until it exists.
        if (!m_sounds)
        {
            m_sounds = GameObject::Create("Audio")->AddComponent<SoundRecorder>();
        }
        return m_sounds;
    }

    GameObject* Ground(float size = 40.0f)
    {
        GameObject* go = GameObject::Create("Ground");
        go->SetLayer(Layers::NameToLayer("Ground"));
        // The box is 1 high and centred at -0.5, which puts its top at y = 0, where characters are
        // placed.
        go->transform()->SetPosition(Vec3(0, -0.5f, 0));
        go->AddComponent<BoxCollider>()->SetSize(Vec3(size, 1, size));
        return go;
    }

    // Plain pointers into the world that own nothing; they must not be used once the object has
    // been destroyed.
    struct Character
    {
        GameObject* go;
        Rigidbody* body;
        Game::CharacterStatus* status;
        Game::CharacterMovement* movement;
        Game::CharacterTransform* heading;
        ScriptedInput* input;
    };

    // A started character of that tag; gravity off unless asked, so that tests stay planar.
    // Its status reads the fixture's save and configuration; it is registered as a unit.
    Character Make(const std::string& tag, Vec3 position, int maxHealth = 10, bool gravity = false)
    {
        GameObject* go = GameObject::Create(tag);
        // The same tag decides the type under which the unit is registered below.
        go->SetTag(tag);
        go->transform()->SetPosition(position);
        Character c{go, nullptr, nullptr, nullptr, nullptr, nullptr};
        c.body = go->AddComponent<Rigidbody>();
        c.body->SetUseGravity(gravity);
        c.body->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<CapsuleCollider>();
        capsule->SetRadius(0.4f);
        capsule->SetHeight(1.8f);
        // Half of the 1.8 height, so the capsule's bottom is at the object's own position: a
        // character at y = 0 stands exactly on Ground.
        capsule->SetCenter(Vec3(0, 0.9f, 0));
        c.input = go->AddComponent<ScriptedInput>();
        c.heading = go->AddComponent<Game::CharacterTransform>();
        c.status = go->AddComponent<Game::CharacterStatus>();
        // Save and data have to be set before the step below starts the status.
        c.status->UseSaveData(&save);
        c.status->UseData(&data);
        // Counts for characters other than the player, whose stats come from the level table in
        // data.
        c.status->m_stats.maxHealth = maxHealth;
        c.status->m_stats.movementSpeed = 1.0f;
        c.movement = go->AddComponent<Game::CharacterMovement>();
        units.Add(c.status, Game::Functions::GetCharacterTypeByTag(tag));
        // This steps the whole world, so characters made earlier also live through 0.02 s each
        // time another is made.
        Steps(1); // started
        return c;
    }

    // Leaves out y, so falling or gravity does not count as walking speed.
    static float Planar(const Vec3& v) { return glm::length(Vec2(v.x, v.z)); }

    double m_realtime = 0.0;
    FakeContext context;
    Game::UnitRegistry units;
    Game::SaveDataManager save;
    Game::GameManagerData data;
    SoundRecorder* m_sounds = nullptr;
};
} // namespace CharacterTest
