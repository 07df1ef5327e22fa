// The audio devices: the same voice rules on SDL_mixer (dummy driver) and on the null device,
// the null device's virtual clock, and silence when there is no sound device.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/platform/HeadlessPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Engine;

namespace
{
// Silent clips are enough: only voices and time are under test.
std::shared_ptr<const AudioClip> Clip(double seconds, int rate = 8000)
{
    // With one channel the sample count equals the frame count: Clip(0.5) has 4000 zeros at the
    // default rate, and Clip(0.0) has none, which makes the empty clip.
    return AudioClip::FromPcm("test", rate, 1, std::vector<int16_t>(static_cast<size_t>(seconds * rate), 0));
}

std::unique_ptr<AudioDevice> MakeDevice(const std::string& kind)
{
    if (kind == "null") return std::make_unique<NullAudioDevice>();
    // The last argument 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0); // tests run without a sound card
    std::string error;
    auto device = MixerAudioDevice::Open(error);
    // ASSERT can't be used in a function that returns a value, so a failed open is reported here
    // and a null device goes back; callers have to assert on it.
    EXPECT_TRUE(device) << "SDL_mixer on the dummy driver: " << error;
    return device;
}

// Runs each TEST_P below once per device kind, with a fresh device every time. The tests see only
// the AudioDevice interface, so both devices are held to the same rules.
class VoiceRules : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        device = MakeDevice(GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use device
        // without checking it.
        ASSERT_TRUE(device);
    }
    // Only one mixer output may be open per process, so the device has to be closed before the
    // next test opens its own.
    void TearDown() override { device.reset(); }
    // Starts count effects in a row and returns their ids oldest first, which is also the order in
    // which one-shots are stolen.
    std::vector<VoiceId> Fill(int count, bool loop = false)
    {
        std::vector<VoiceId> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(device->Play(longClip, 1.0f, loop, VoiceKind::Effect));
        return ids;
    }
    std::unique_ptr<AudioDevice> device;
    std::shared_ptr<const AudioClip> longClip = Clip(10.0); // outlasts every test
};
} // namespace

TEST_P(VoiceRules, SixtyFourVoicesThenTheOldestIsStolen)
{
    ASSERT_GE(device->EffectVoiceCount(), 64);
    const std::vector<VoiceId> first = Fill(64);
    for (VoiceId id : first)
        EXPECT_EQ(device->State(id), VoiceState::Playing);
    EXPECT_EQ(device->ActiveVoices(), 64);

    // All 64 effect voices are busy, so this one has to take the place of first[0], and the number
    // of active voices stays at 64.
    const VoiceId extra = device->Play(longClip, 1.0f, false, VoiceKind::Effect);
    EXPECT_EQ(device->State(extra), VoiceState::Playing);
    EXPECT_EQ(device->State(first[0]), VoiceState::Stopped) << "the oldest voice gave way";
    EXPECT_EQ(device->State(first[1]), VoiceState::Playing);
    EXPECT_EQ(device->ActiveVoices(), 64);

    device->Stop(first[0]); // a stale id must not stop the voice now in its channel
    EXPECT_EQ(device->State(extra), VoiceState::Playing);
}

TEST_P(VoiceRules, LoopsAndMusicOutliveOneShots)
{
    const VoiceId music = device->Play(longClip, 0.5f, true, VoiceKind::Music);
    const VoiceId loop = device->Play(longClip, 1.0f, true, VoiceKind::Effect);
    // The loop and these 63 shots fill the 64 effect voices; music has its own and doesn't count.
    // The ten shots that follow each need a voice taken from another.
    const std::vector<VoiceId> shots = Fill(63);
    const std::vector<VoiceId> more = Fill(10);
    EXPECT_EQ(device->State(music), VoiceState::Playing);
    EXPECT_EQ(device->State(loop), VoiceState::Playing) << "one-shots are stolen before loops";
    // The loop is older than all the shots, yet the ten oldest shots, 0 to 9, are the ones that
    // give way.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(device->State(shots[static_cast<size_t>(i)]), VoiceState::Stopped) << i;
    EXPECT_EQ(device->State(shots[10]), VoiceState::Playing);
    // 64 effects and one music voice.
    EXPECT_EQ(device->ActiveVoices(), 65);

    // There is a single music voice, so starting a second piece stops the first, even though the
    // first was looping.
    const VoiceId next = device->Play(longClip, 1.0f, true, VoiceKind::Music);
    EXPECT_EQ(device->State(music), VoiceState::Stopped) << "new music replaces the old";
    EXPECT_EQ(device->State(next), VoiceState::Playing);
}

TEST_P(VoiceRules, PauseResumeStopAndEmptyClips)
{
    const VoiceId v = device->Play(longClip, 1.0f, false, VoiceKind::Effect);
    device->SetPaused(v, true);
    EXPECT_EQ(device->State(v), VoiceState::Paused);
    device->SetPaused(v, false);
    EXPECT_EQ(device->State(v), VoiceState::Playing);
    device->SetVolume(v, 0.25f);
    device->SetMasterVolume(0.0f);
    EXPECT_EQ(device->State(v), VoiceState::Playing) << "muted voices keep running";
    device->Stop(v);
    EXPECT_EQ(device->State(v), VoiceState::Stopped);
    device->SetVolume(v, 1.0f); // on a stopped voice: nothing
    // Id 0 means no voice was started; an empty clip and a null one both give it.
    EXPECT_EQ(device->Play(Clip(0.0), 1.0f, false, VoiceKind::Effect), 0u);
    EXPECT_EQ(device->Play(nullptr, 1.0f, false, VoiceKind::Effect), 0u);
    Fill(5);
    device->StopAll();
    EXPECT_EQ(device->ActiveVoices(), 0);
}

// What the game reads back keeps time on the frame clock on both devices (the mixer's sound card
// runs on its own), so a session with sound replays headless to the same voices.
TEST_P(VoiceRules, VoicesKeepTimeOnTheFrameClock)
{
    const VoiceId shot = device->Play(Clip(0.5), 1.0f, false, VoiceKind::Effect);
    const VoiceId loop = device->Play(Clip(0.5), 1.0f, true, VoiceKind::Effect);
    device->Advance(0.3);
    EXPECT_EQ(device->State(shot), VoiceState::Playing);
    EXPECT_NEAR(device->Position(shot), 0.3, 1e-9);
    device->SetPaused(loop, true);
    // The shot has now had 0.6 s of its 0.5 s and ends, while the paused loop keeps the 0.3 s it
    // had reached.
    device->Advance(0.3);
    EXPECT_EQ(device->State(shot), VoiceState::Stopped) << "ended at 0.5 s of frames";
    EXPECT_NEAR(device->Position(loop), 0.3, 1e-9) << "paused";
    device->SetPaused(loop, false);
    // The loop goes on from 0.3 s to 0.6 s, which is 0.1 s into its second round.
    device->Advance(0.3);
    EXPECT_EQ(device->State(loop), VoiceState::Playing);
    EXPECT_NEAR(device->Position(loop), 0.1, 1e-9) << "wrapped";
    EXPECT_EQ(device->ActiveVoices(), 1);
}

// The lambda uses the parameter itself as the test name suffix, so a value may hold only letters,
// digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Devices, VoiceRules, ::testing::Values("null", "mixer"),
                         [](const auto& info) { return info.param; });

TEST(MixerAudioDevice, OpensOnTheDummyDriverWithEnoughChannels)
{
    auto device = MakeDevice("mixer");
    ASSERT_TRUE(device);
    // The cast is valid because MakeDevice returns a MixerAudioDevice for "mixer"; the calls below
    // that are specific to the mixer need the derived type.
    auto* mixer = static_cast<MixerAudioDevice*>(device.get());
    EXPECT_TRUE(mixer->IsOpen());
    EXPECT_GE(mixer->AllocatedChannels(), 65) << "64 effect channels and the music channel";
    EXPECT_NE(mixer->Name().find("dummy"), std::string::npos) << mixer->Name();
    // A synthesised sound converts and plays.
    std::string error;
    auto chop = AudioClip::LoadAsset("audio/sfx/chop.json", error);
    ASSERT_TRUE(chop) << error;
    EXPECT_EQ(mixer->State(mixer->Play(chop, 1.0f, false, VoiceKind::Effect)), VoiceState::Playing);
    std::string second;
    // The first output is still held by device at this point, which is why a second Open has to
    // fail.
    EXPECT_FALSE(MixerAudioDevice::Open(second)) << "one output per process";
}

TEST(NullAudioDevice, KeepsTimeOnTheClockItIsGiven)
{
    NullAudioDevice device;
    // A power of two is exact in binary, so summing frames adds no rounding error and the
    // positions can be compared with EXPECT_DOUBLE_EQ.
    constexpr double FRAME = 1.0 / 64.0; // [s]
    const VoiceId shot = device.Play(Clip(0.1), 1.0f, false, VoiceKind::Effect);
    const VoiceId loop = device.Play(Clip(0.1), 1.0f, true, VoiceKind::Effect);
    const VoiceId paused = device.Play(Clip(0.1), 1.0f, false, VoiceKind::Effect);
    device.SetPaused(paused, true);
    // Six frames are 0.09375 s, just short of the 0.1 s clip; the seventh makes 0.109375 s, which
    // ends the one-shot and puts the loop at 0.009375 s.
    for (int i = 0; i < 6; ++i)
        device.Advance(FRAME);
    EXPECT_EQ(device.State(shot), VoiceState::Playing);
    EXPECT_DOUBLE_EQ(device.Position(shot), 6 * FRAME);
    device.Advance(FRAME);
    EXPECT_EQ(device.State(shot), VoiceState::Stopped) << "a one-shot ends with its clip";
    EXPECT_EQ(device.State(loop), VoiceState::Playing);
    EXPECT_NEAR(device.Position(loop), 7 * FRAME - 0.1, 1e-9) << "a loop wraps";
    EXPECT_EQ(device.State(paused), VoiceState::Paused);
    EXPECT_DOUBLE_EQ(device.Position(paused), 0.0) << "paused voices hold still";
    // The device's clock counts all time given to it, whatever its voices do.
    EXPECT_DOUBLE_EQ(device.Clock(), 7 * FRAME);
}

TEST(NullAudioDevice, MasterVolumeScalesEveryVoice)
{
    NullAudioDevice device;
    const VoiceId v = device.Play(Clip(1.0), 0.5f, false, VoiceKind::Effect);
    device.SetMasterVolume(0.5f);
    // The master volume multiplies the voice's own: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(device.EffectiveVolume(v), 0.25f);
    device.SetMasterVolume(0.0f);
    EXPECT_FLOAT_EQ(device.EffectiveVolume(v), 0.0f);
}

TEST(AudioDeviceChoice, NoSoundDeviceMeansSilenceAndOneWarning)
{
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string restore = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::ClearCapture();
    // The count runs for the whole process, so only the difference from here on belongs to this
    // test.
    const int warnings = Log::WarningCount();
    std::unique_ptr<AudioDevice> device = AudioSystem::MakeDevice(false);
    // Put back before the first assertion, so that a failure can't leave later tests with the
    // bogus driver. A variable that was unset is removed again rather than set to an empty string.
    if (saved)
        setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(device);
    // The fallback is a real device object that reports itself closed, so callers need no null
    // check to play sounds without output.
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(Log::WarningCount() - warnings, 1);
    EXPECT_TRUE(Log::Contains("Audio: no sound device", LogLevel::Warning));
    // Silent, but sounds still start and end.
    const VoiceId v = device->Play(Clip(0.05), 1.0f, false, VoiceKind::Effect);
    EXPECT_EQ(device->State(v), VoiceState::Playing);
    device->Advance(0.1);
    EXPECT_EQ(device->State(v), VoiceState::Stopped);

    const int before = Log::WarningCount();
    auto headless = AudioSystem::MakeDevice(true);
    EXPECT_FALSE(headless->IsOpen());
    EXPECT_EQ(Log::WarningCount(), before) << "headless runs are silent by design";
}

// The sound library's own complaints while it looks for a card stay off the terminal: on a
// machine without one the game's one-line warning is all the player sees.
TEST(AudioDeviceChoice, TheSoundLibraryPrintsNothingOfItsOwnWhileProbing)
{
    const std::string path = "/tmp/tollbrook_alsa_" + std::to_string(::getpid()) + ".txt";
    // The block runs in a child process, so its environment, redirected stderr and exit don't
    // touch the other tests. Redirecting descriptor 2 also catches what a C library prints
    // directly, and switching off the log's echo keeps the game's own warning out of the file. The
    // child exits with 0 if no "ALSA lib" line was printed and with 1 otherwise.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "alsa", 1);
            const int err = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            Log::SetEcho(false);
            auto device = AudioSystem::MakeDevice(false);
            device.reset();
            std::ifstream in(path);
            const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::_Exit(printed.find("ALSA lib") == std::string::npos ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent deletes the file, since the child has left through _Exit by then.
    std::remove(path.c_str());
}

TEST(HeadlessAudio, ThePlatformClockAloneAdvancesItsDevice)
{
    // A headless run: the platform owns the null device and advances it at the end of each
    // frame; the world's audio system uses it without advancing it a second time.
    HeadlessPlatform platform;
    platform.SetAudio(AudioSystem::MakeDevice(true));
    // Declared after the platform and so destroyed before it, while the device its audio system
    // points to still exists.
    World world;
    // The system gets a plain pointer and the platform stays the owner; the check that follows
    // makes sure it didn't make a device of its own.
    AudioSystem* system = world.GetOrCreateSystem<AudioSystem>(platform.Audio());
    ASSERT_EQ(&system->Device(), platform.Audio());
    const VoiceId v = system->Device().Play(Clip(0.5), 1.0f, false, VoiceKind::Effect);
    for (int frame = 0; frame < 15; ++frame)
    {
        world.Step(HeadlessPlatform::FRAME_TIME, platform.Now());
        platform.EndFrame(60);
    }
    // If the world's step advanced the device as well, the position would be 30 frames instead of
    // 15.
    EXPECT_NEAR(system->Device().Position(v), 15 * HeadlessPlatform::FRAME_TIME, 1e-9);
    // With these 16 frames the voice has had 31, enough to pass the end of its 0.5 s clip; the
    // first 15 had to be too few for that.
    for (int frame = 0; frame < 16; ++frame)
    {
        world.Step(HeadlessPlatform::FRAME_TIME, platform.Now());
        platform.EndFrame(60);
    }
    EXPECT_EQ(system->Device().State(v), VoiceState::Stopped);
}
