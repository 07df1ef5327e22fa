// Cost of the character animation each frame (many characters on the shipped controller,
// walking and swinging), of synthesising a sound (the first run's load) against reading it from
// the disk cache (every later run's), and of one frame of voices on the null device.
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;

namespace
{
GameObject* MakeCharacter(int i)
{
    GameObject* root = GameObject::Create("Character " + std::to_string(i));
    auto child = [](const char* name, Transform* parent, Vec3 p)
    {
        Transform* t = GameObject::Create(name, parent)->transform();
        t->SetLocalPosition(p);
        return t;
    };
    Transform* body = child("Body", root->transform(), {0, 0, 0});
    Transform* torso = child("Torso", body, {0, 0.9f, 0});
    child("Head", torso, {0, 0.55f, 0});
    child("Arm.L", torso, {-0.3f, 0.4f, 0});
    child("Arm.R", torso, {0.3f, 0.4f, 0});
    child("Leg.L", body, {-0.15f, 0.9f, 0});
    child("Leg.R", body, {0.15f, 0.9f, 0});
    return root;
}

// One frame of animation (phase 6) for `range(0)` characters, half walking, a tenth swinging.
void BM_AnimateCharacters(benchmark::State& state)
{
    Time::Reset();
    World world;
    AssetRef<AnimatorController> controller;
    std::string error;
    if (!controller.Load("animation/controllers/character.json", error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i)
    {
        auto* a = MakeCharacter(i)->AddComponent<Animator>();
        a->SetController(controller);
        a->SetFloat("speed", (i % 2) ? 0.8f : 0.1f);
        animators.push_back(a);
    }
    int frame = 0;
    for (auto _ : state)
    {
        if (frame++ % 60 == 0)
            for (size_t i = 0; i < animators.size(); i += 10)
                animators[i]->SetBool("isAttacking", frame % 120 == 1);
        world.Step(1.0 / 60.0, Time::RealtimeSinceStartup() + 1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimateCharacters)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

// Rendering one sound description (what loading it costs).
void BM_SynthesiseSound(benchmark::State& state, const char* path)
{
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson(path, j, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        auto clip = SoundSynth::Render(j, path, error);
        benchmark::DoNotOptimize(clip);
    }
}
BENCHMARK_CAPTURE(BM_SynthesiseSound, chop, "audio/sfx/chop.json")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SynthesiseSound, music_loop, "audio/music/loop.json")->Unit(benchmark::kMillisecond);

// Loading one sound description once its samples are in the disk cache (what a load costs from
// the second run on): reading, checking and copying the file.
void BM_SoundFromDiskCache(benchmark::State& state, const char* path)
{
    nlohmann::json j;
    std::string error;
    if (!Assets::ReadJson(path, j, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto dir =
        std::filesystem::temp_directory_path() / ("tollbrook-bench-sounds-" + std::to_string(::getpid()));
    Application::SetDataDir(dir.string());
    if (!SoundCache::Load(j, path, error)) state.SkipWithError(error.c_str());
    for (auto _ : state)
    {
        auto clip = SoundCache::Load(j, path, error);
        benchmark::DoNotOptimize(clip);
    }
    Application::SetDataDir("");
    std::filesystem::remove_all(dir);
}
BENCHMARK_CAPTURE(BM_SoundFromDiskCache, chop, "audio/sfx/chop.json")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SoundFromDiskCache, music_loop, "audio/music/loop.json")->Unit(benchmark::kMillisecond);

// A frame of the null device with every effect voice busy for the whole run: even voices loop a
// 1 s clip (wrapping once a second), odd ones play a 600 s clip once. The run is held to
// 30,000 frames (500 s), so no one-shot ends while it is timed.
void BM_NullDeviceFrame(benchmark::State& state)
{
    NullAudioDevice device;
    auto loop = AudioClip::FromPcm("loop", 8000, 1, std::vector<int16_t>(8000, 0));
    auto once = AudioClip::FromPcm("long", 8000, 1, std::vector<int16_t>(8000 * 600, 0));
    std::vector<VoiceId> voices;
    for (int i = 0; i < AudioDevice::EFFECT_VOICES; ++i)
        voices.push_back(i % 2 == 0 ? device.Play(loop, 1.0f, true, VoiceKind::Effect)
                                    : device.Play(once, 1.0f, false, VoiceKind::Effect));
    for (auto _ : state)
        device.Advance(1.0 / 60.0);
    int busy = 0;
    for (VoiceId v : voices)
        busy += device.State(v) == VoiceState::Playing;
    state.counters["busy_at_end"] = busy;
}
BENCHMARK(BM_NullDeviceFrame)->Iterations(30000);
} // namespace
