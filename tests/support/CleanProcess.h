// The one place tests put the process back the way a fresh start has it. The engine, the helpers
// and the game keep a little process-wide state (time, application focus and pause, the data folder
// and preferences, input, the random seed, the log capture and counters, launch options, the scene
// list, the screen and safe area, render and quality settings, the tween defaults, the event bus, the
// ad SDK stand-in, the game's shared static callbacks and its start level); everything per game lives
// in a world's services and goes with the world. A new piece of such state gets its reset in
// ResetProcessState(), never in a suite of its own.
//
//     class MyTest : public TestSupport::WorldTest {};          // a fresh world per test
//     TEST(Thing, Works) { TestSupport::CleanProcess clean; Engine::World world; ... }
#pragma once

#include "engine/core/Services.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace TestSupport
{

// Puts every piece of process-wide state back as at start. The asset root is left alone.
void ResetProcessState();

// Resets at construction and again at destruction, and puts the asset root back as it found it.
// Declare it before the world it protects, so that it outlives the world.
class CleanProcess
{
public:
    CleanProcess();
    ~CleanProcess();
    CleanProcess(const CleanProcess&) = delete;
    CleanProcess& operator=(const CleanProcess&) = delete;

private:
    std::string m_assetRoot;
};

// A fresh world with its services on a clean process, stepped at a fixed rate. Derived fixtures
// call WorldTest::SetUp() first and WorldTest::TearDown() last.
class WorldTest : public ::testing::Test
{
protected:
    static constexpr double FRAME = 1.0 / 60.0; // [s]

    void SetUp() override;
    void TearDown() override;

    // The world's services (made on first use).
    Engine::Services& Services() { return *Engine::Services::Current(); }
    // A fresh world on a clean process, as the next test would get it (what SetUp built is gone):
    // for a table of cases that each need a world of their own.
    void Restart();
    // Steps `frames` frames of FRAME seconds, real time advancing with them.
    void Step(int frames = 1);
    // Steps until the predicate holds; false after `maxFrames`.
    template <class Pred> bool StepUntil(Pred pred, int maxFrames = 1000)
    {
        for (int i = 0; i < maxFrames && !pred(); ++i)
        {
            Step();
        }
        return pred();
    }

    std::unique_ptr<Engine::World> world;
    double realtime = 0.0; // [s] the platform's clock as the steps give it

private:
    std::string m_assetRoot;
};

} // namespace TestSupport
