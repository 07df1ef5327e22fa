// The game's AudioManager: sounds by name only while the sound switch is on, the music source
// following the music switch every frame, and the music pausing for a rewarded ad.
#include "game/core/AudioManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/save/SaveInterfaces.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Game::AudioManager;
using Helpers::SoundData;
using Helpers::SoundTable;

// Settings that a test flips by writing the fields. The manager holds a pointer to this object, so
// a change needs no call to reach it.
struct SwitchSettings final : Helpers::ISettings
{
    bool sfx = true;
    bool music = true;
    bool IsSfxOn() override { return sfx; }
    bool IsMusicOn() override { return music; }
    bool IsVibrationOn() override { return true; }
};

// Makes a clip in memory, so most tests need no sound files. At 8000 samples a second on one
// channel, 0.3 s gives 2400 samples and 8 s gives 64000.
std::shared_ptr<Engine::AudioClip> Clip(const std::string& name, double seconds)
{
    return Engine::AudioClip::FromPcm(name, 8000, 1,
                                      std::vector<int16_t>(static_cast<std::size_t>(8000 * seconds), 500));
}

// Holds a manager with two sounds, one short effect and one music track, and with switches the
// tests control. The manager is created on an inactive object, set up, and only then activated.
class GameAudioManagerTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        auto table = std::make_shared<SoundTable>();
        table->m_dataArray.push_back(
            SoundData{"player_level_up", Engine::AssetRef<Engine::AudioClip>(Clip("level_up", 0.3)), 1.0f});
        table->m_dataArray.push_back(
            SoundData{"music_main", Engine::AssetRef<Engine::AudioClip>(Clip("music", 8.0)), 0.6f});
        Engine::GameObject* go = Engine::GameObject::Create("AudioManager");
        // Inactive while the component is added, so the table and the settings are in place before
        // the manager first runs.
        go->SetActive(false);
        manager = go->AddComponent<AudioManager>();
        manager->UseSoundTable(table);
        manager->UseSettings(&settings);
        go->SetActive(true);
        Step();
    }
    // Hides the base fixture's Step and uses longer frames of 0.05 s. Real time moves forward with
    // each frame by the same amount as game time.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            realtime += FRAME;
            world->Step(FRAME, realtime);
        }
    }

    // Twenty frames a second. The 8 s track lasts 160 frames, far more than the tests here step,
    // so music never stops merely because it has ended.
    static constexpr double FRAME = 0.05; // [s]
    SwitchSettings settings;
    AudioManager* manager = nullptr;
};

TEST_F(GameAudioManagerTest, ShouldBeTheInstanceAndPlayASoundByName)
{
    EXPECT_EQ(AudioManager::Instance(), manager);
    manager->PlaySound("player_level_up");
    // Asserted and not just expected, because the next line reads element 0.
    ASSERT_EQ(manager->OneShotSources().size(), 1u);
    // The clip's own name differs from the id it was asked for by, which shows that the sound was
    // looked up in the table.
    EXPECT_EQ(manager->OneShotSources()[0]->clip()->Name(), "level_up");
    EXPECT_TRUE(manager->OneShotSources()[0]->isPlaying());
}

// The two switches are read at different moments: the one for sounds when PlaySound is called, the
// one for music in each frame. That is why a Step follows each change of the music switch.
TEST_F(GameAudioManagerTest, ShouldPlayNoOneShotWithTheSoundSwitchOffWhileMusicFollowsItsOwnSwitch)
{
    settings.sfx = false;
    manager->PlayMusic("music_main");
    manager->PlaySound("player_level_up");
    EXPECT_EQ(manager->PlayingOneShotCount(), 0u);
    Step();
    EXPECT_TRUE(manager->MusicSource()->isPlaying()) << "music is not a sound effect";

    // The source must be disabled as well as silent, and PlayMusic is not called again before the
    // track returns below.
    settings.music = false;
    Step();
    EXPECT_FALSE(manager->MusicSource()->enabled());
    EXPECT_FALSE(manager->MusicSource()->isPlaying());

    settings.music = true;
    Step();
    EXPECT_TRUE(manager->MusicSource()->enabled());
    EXPECT_TRUE(manager->MusicSource()->isPlaying()) << "the track comes back with the switch";

    settings.sfx = true;
    // Checked without a Step, since a sound starts within the call.
    manager->PlaySound("player_level_up");
    EXPECT_EQ(manager->PlayingOneShotCount(), 1u);
}

// A request made while the switch is off must be remembered: the test calls PlayMusic once and
// never repeats it.
TEST_F(GameAudioManagerTest, ShouldStartMusicAskedForWhileItsSwitchWasOffOnceTheSwitchIsOn)
{
    settings.music = false;
    Step();
    manager->PlayMusic("music_main");
    Step(3);
    EXPECT_FALSE(manager->MusicSource()->isPlaying());
    settings.music = true;
    Step();
    EXPECT_TRUE(manager->MusicSource()->isPlaying());
}

// ProcessEventNow delivers the event before it returns, so the pause and the resumption are
// checked without a frame in between.
TEST_F(GameAudioManagerTest, ShouldPauseTheMusicForARewardedAdAndResumeItWhenTheAdCloses)
{
    manager->PlayMusic("music_main");
    // Four frames bring the track to about 0.2 s, so its place can be told from the start.
    Step(4);
    Helpers::EventManager::ProcessEventNow(Helpers::RewardedAdShownEvent(0));
    EXPECT_TRUE(manager->MusicSource()->isPaused());
    const double at = manager->MusicSource()->time();
    Step(10);
    EXPECT_TRUE(manager->MusicSource()->isPaused());
    EXPECT_DOUBLE_EQ(manager->MusicSource()->time(), at) << "the track holds its place";

    // Focus comes back while the ad still shows: the music stays paused.
    world->BroadcastApplicationFocus(false);
    // Regaining focus must not resume the music by itself; only the closing of the ad below does.
    world->BroadcastApplicationFocus(true);
    EXPECT_TRUE(manager->MusicSource()->isPaused());

    Helpers::EventManager::ProcessEventNow(Helpers::AdClosedEvent(0, true, false));
    EXPECT_TRUE(manager->MusicSource()->isPlaying());
    Step();
    // Shows that the track continues from its place. Started afresh, it would be one frame in,
    // about 0.05 s, and so behind the 0.2 s noted before.
    EXPECT_GT(manager->MusicSource()->time(), at);
}

// Uses the real sound table and clips from the assets folder instead of the ones made in memory.
TEST_F(GameAudioManagerTest, ShouldPlayTheShippedSoundsWhenMadeFromATemplate)
{
    // Removes the manager made by SetUp, so that Instance can only be the one from the template.
    world->Clear();
    const std::string previousRoot = Engine::Assets::Root();
    Engine::Assets::SetRoot(TOLLBROOK_SOURCE_DIR "/assets");
    auto t = Engine::Template::FromJson(nlohmann::json::parse(R"({"name": "Audio", "components": [
        {"type": "AudioSource"}, {"type": "AudioManager", "m_soundTable": "audio/sounds.json"}]})"),
                                        "audio manager template");
    Engine::GameObject* go = Engine::Instantiate(*t);
    // The root is shared by the whole process. It is put back before the first ASSERT, so a
    // failure can't leave it changed for later tests.
    Engine::Assets::SetRoot(previousRoot);
    ASSERT_NE(go, nullptr);
    auto* audio = go->GetComponent<AudioManager>();
    ASSERT_EQ(AudioManager::Instance(), audio);
    audio->UseSettings(&settings);
    EXPECT_EQ(audio->MusicSource(), go->GetComponent<Engine::AudioSource>())
        << "the source on its own object";
    for (const char* id : {"button_click", "cut_wood", "skin_unlock", "open_messagebox_error"})
    {
        // Asserted first, so an id missing from the table is reported by name instead of showing
        // up only as a wrong count.
        ASSERT_NE(audio->GetSoundData(id), nullptr) << id;
        audio->PlaySound(id);
    }
    // No frame passes between the four calls, so none of the sounds has had time to end, and each
    // must have a source of its own.
    EXPECT_EQ(audio->PlayingOneShotCount(), 4u);
    audio->PlayMusic("music_main");
    Step();
    EXPECT_TRUE(audio->MusicSource()->isPlaying());
    EXPECT_TRUE(audio->MusicSource()->loop());
}

} // namespace
