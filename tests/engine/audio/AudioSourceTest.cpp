// AudioSource components and the AudioSystem's music and mute, on the null device, stepped
// through the world's frame loop on virtual time.
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace
{
// Steps a world in fixed 1/64 s frames and checks what sources and the audio system do to the
// voices of a null device. The fixture creates the audio system first, takes its device, and puts
// the test-made sources on one host object. A test starts sounds by hand, lets Frames move virtual
// time on, then compares what the component reports with what the device reports. 1/64 is exact in
// binary, so summed frame times carry no rounding error and can be checked to 1e-9.
constexpr float DT = 1.0f / 64.0f; // [s]

// Makes a mono clip at 8000 Hz whose samples all hold 100. The length in samples is seconds times
// 8000, so 0.1 s gives 800 samples.
std::shared_ptr<AudioClip> Clip(double seconds)
{
    return AudioClip::FromPcm("clip", 8000, 1,
                              std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 100));
}

struct AudioSourceTest : ::testing::Test
{
    void SetUp() override
    {
        system = world.GetOrCreateSystem<AudioSystem>(); // with a null device of its own
        // The cast gives null if the system runs on another kind of device, which is why the first
        // test asserts the pointer before using it.
        device = dynamic_cast<NullAudioDevice*>(&system->Device());
        host = GameObject::Create("Audio");
    }
    // Play on awake is switched off so that the test decides when the sound starts. Repeated calls
    // stack several sources on the same host.
    AudioSource* Source(double seconds, bool loop = false)
    {
        auto* s = host->AddComponent<AudioSource>();
        s->SetPlayOnAwake(false);
        s->SetClip(Clip(seconds));
        s->SetLoop(loop);
        return s;
    }
    void Frames(int n)
    {
        // The clock is read again on each turn, so the real time passed in advances by DT along
        // with the frame time.
        for (int i = 0; i < n; ++i)
            world.Step(DT, Time::RealtimeSinceStartup() + DT);
    }
    TestSupport::CleanProcess clean; // before the world, so it outlives it
    World world;
    AudioSystem* system = nullptr;
    NullAudioDevice* device = nullptr;
    GameObject* host = nullptr;
};
} // namespace

TEST_F(AudioSourceTest, OneShotEndsOnTheVirtualClock)
{
    ASSERT_TRUE(device);
    AudioSource* shot = Source(0.1);
    AudioSource* again = Source(0.1);
    shot->Play();
    again->Play(); // same frame: two voices
    EXPECT_EQ(device->ActiveVoices(), 2);
    Frames(6); // 0.094 s
    EXPECT_TRUE(shot->isPlaying());
    EXPECT_NEAR(shot->time(), 6 * DT, 1e-9);
    // Six frames reach 0.09375 s, short of the 0.1 s clip; the seventh reaches 0.109375 s and ends
    // both voices.
    Frames(1);
    EXPECT_FALSE(shot->isPlaying());
    EXPECT_FALSE(again->isPlaying());
    EXPECT_EQ(device->ActiveVoices(), 0);
}

TEST_F(AudioSourceTest, LoopRunsUntilStoppedDisabledOrDestroyed)
{
    AudioSource* loop = Source(0.1, true);
    loop->Play();
    // Twenty frames are 0.3125 s, about three lengths of the clip, so a source that did not loop
    // would have ended by now.
    Frames(20);
    EXPECT_TRUE(loop->isPlaying());
    loop->Pause();
    EXPECT_TRUE(loop->isPaused());
    EXPECT_FALSE(loop->isPlaying());
    loop->UnPause();
    EXPECT_TRUE(loop->isPlaying());

    loop->SetEnabled(false);
    EXPECT_FALSE(loop->isPlaying()) << "disabling stops the sound";
    loop->Play();
    EXPECT_FALSE(loop->isPlaying()) << "a disabled source does not play";
    // Source() turned this flag off, so it has to be set before enabling for the enable to start
    // the sound.
    loop->SetPlayOnAwake(true);
    loop->SetEnabled(true);
    EXPECT_TRUE(loop->isPlaying()) << "play on awake: enabling starts it";

    Object::Destroy(loop);
    Frames(1);
    EXPECT_EQ(device->ActiveVoices(), 0) << "a destroyed source takes its sound with it";
}

TEST_F(AudioSourceTest, MusicHasOneVoiceWithPauseResumeAndVolume)
{
    auto tune = Clip(2.0);
    system->PlayMusic(tune, 0.5f);
    EXPECT_TRUE(system->IsMusicPlaying());
    EXPECT_EQ(system->MusicClip(), tune.get());
    // Each sound lasts 10 s, longer than the 220 frames (about 3.4 s) stepped below, so the
    // one-shots that got a voice still hold it at the final count.
    for (int i = 0; i < 80; ++i)
        Source(10.0)->Play(); // more one-shots than voices
    EXPECT_TRUE(system->IsMusicPlaying()) << "one-shots never take the music voice";

    system->PauseMusic();
    EXPECT_TRUE(system->IsMusicPaused());
    Frames(10);
    // The music was paused before the first frame, so its position must still be exactly zero
    // after ten frames.
    EXPECT_DOUBLE_EQ(device->Position(system->MusicVoice()), 0.0);
    system->ResumeMusic();
    Frames(10);
    EXPECT_NEAR(device->Position(system->MusicVoice()), 10 * DT, 1e-9);
    system->SetMusicVolume(0.25f);
    // The new volume replaces the 0.5 given to PlayMusic; multiplying the two would give 0.125.
    EXPECT_FLOAT_EQ(device->EffectiveVolume(system->MusicVoice()), 0.25f);
    Frames(200); // past the clip's end: music loops
    EXPECT_TRUE(system->IsMusicPlaying());

    // A source marked as music takes the channel over.
    AudioSource* track = Source(5.0, true);
    track->SetMusic(true);
    track->Play();
    EXPECT_TRUE(track->isPlaying());
    EXPECT_EQ(system->MusicClip(), track->clip());
    // 64 one-shot voices plus the one music voice: the track replaced the tune and did not add a
    // voice beside it.
    EXPECT_EQ(device->ActiveVoices(), 65);
    system->StopMusic();
    EXPECT_FALSE(track->isPlaying());
    EXPECT_EQ(system->MusicClip(), nullptr);
}

TEST_F(AudioSourceTest, MasterMuteSilencesWithoutStopping)
{
    AudioSource* s = Source(1.0);
    s->SetVolume(0.8f);
    s->Play();
    system->SetMasterVolume(0.5f);
    // The source's volume and the master volume multiply: 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(device->EffectiveVolume(s->voice()), 0.4f);
    system->SetMute(true);
    Frames(4);
    EXPECT_TRUE(s->isPlaying());
    // A muted sound keeps its place in time: four frames move it on by 0.0625 s.
    EXPECT_NEAR(s->time(), 4 * DT, 1e-9);
    EXPECT_FLOAT_EQ(device->EffectiveVolume(s->voice()), 0.0f);
    system->SetMute(false);
    EXPECT_FLOAT_EQ(device->EffectiveVolume(s->voice()), 0.4f) << "unmuting restores the master volume";
    s->SetMute(true);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_FLOAT_EQ(device->EffectiveVolume(s->voice()), 0.0f);
    s->SetMute(false);
    EXPECT_FLOAT_EQ(device->EffectiveVolume(s->voice()), 0.4f);
}

TEST_F(AudioSourceTest, TemplateSourcePlaysItsSoundOnAwake)
{
    const auto t = Template::FromJson(nlohmann::json::parse(R"({"name": "Axe", "components": [
        {"type": "AudioSource", "m_clip": "audio/sfx/chop.json", "m_volume": 0.5, "m_playOnAwake": true}]})"),
                                      "axe.json");
    // Nothing here calls Play; instantiating the template has to start the sound through
    // m_playOnAwake.
    GameObject* axe = Instantiate(*t);
    ASSERT_TRUE(axe);
    auto* source = axe->GetComponent<AudioSource>();
    ASSERT_TRUE(source && source->clip());
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(device->EffectiveVolume(source->voice()), 0.5f);
    // Rounding up gives the smallest whole number of frames that covers the clip: 0.3 s would need
    // 19.2 frames, so 20.
    const int frames = static_cast<int>(std::ceil(source->clip()->Length() / DT));
    Frames(frames);
    EXPECT_FALSE(source->isPlaying()) << "the chop ends after " << source->clip()->Length() << " s";
}
