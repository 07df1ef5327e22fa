// BaseAudioManager2D: one-shots by id on their own sources and their removal after they end,
// the cooldown, loops, music, the UI and skin event sounds, and the one-manager rule.
#include "helpers/audio/BaseAudioManager2D.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "helpers/audio/ButtonSoundHandler.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Helpers::BaseAudioManager2D;
using Helpers::SoundData;
using Helpers::SoundTable;

// The base's rules with a switch the test holds.
class TestAudioManager final : public BaseAudioManager2D
{
public:
    bool allowed = true;
    bool IsAllowedToPlaySounds() const override
    {
        // The switch can only forbid. With it on, the base still decides, which is what lets the
        // focus case below be tested through the same class.
        return allowed && BaseAudioManager2D::IsAllowedToPlaySounds();
    }
};

// Builds a mono clip of constant samples whose length follows from the count: 0.2 s at 8000
// samples per second gives 1600. The name is kept on the clip, and PlayingClips identifies sounds
// by it.
std::shared_ptr<Engine::AudioClip> Clip(const std::string& name, double seconds)
{
    const int rate = 8000;
    return Engine::AudioClip::FromPcm(name, rate, 1,
                                      std::vector<int16_t>(static_cast<std::size_t>(rate * seconds), 1000));
}

class AudioManagerFixture : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The table must be filled before Make runs at the end, because the manager receives it
        // before it is activated.
        table = std::make_shared<SoundTable>();
        // Every sound lasts 0.2 s except the music and the loop.
        for (const char* id :
             {"cut_wood", "button_click", "button_click_release", "open_window", "close_window_or_messagebox",
              "open_messagebox_info", "open_messagebox_error", "skin_unlock", "skin_equip"})
        {
            table->m_dataArray.push_back(
                SoundData{id, Engine::AssetRef<Engine::AudioClip>(Clip(id, 0.2)), 0.8f});
        }
        table->m_dataArray.push_back(
            SoundData{"music_a", Engine::AssetRef<Engine::AudioClip>(Clip("music_a", 5.0)), 0.5f});
        table->m_dataArray.push_back(
            SoundData{"music_b", Engine::AssetRef<Engine::AudioClip>(Clip("music_b", 5.0)), 0.5f});
        table->m_dataArray.push_back(
            SoundData{"footsteps", Engine::AssetRef<Engine::AudioClip>(Clip("footsteps", 0.3)), 1.0f});
        manager = Make("Audio");
    }

    // Built inactive so that the table is in place before creation, as the editor would have it.
    TestAudioManager* Make(const char* name)
    {
        Engine::GameObject* go = Engine::GameObject::Create(name);
        go->SetActive(false);
        auto* m = go->AddComponent<TestAudioManager>();
        m->UseSoundTable(table);
        go->SetActive(true);
        return m;
    }

    // Advances in frames of 0.1 s, handing the world both the frame length and the running real
    // time. Real time keeps growing when the time scale is 0, which the cooldown test relies on.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            realtime += FRAME;
            world->Step(FRAME, realtime);
        }
    }

    // Lists clip names in the order of the manager's sources, so repeated sounds appear
    // repeatedly. Sources that have stopped but are still listed are left out.
    std::vector<std::string> PlayingClips() const
    {
        std::vector<std::string> out;
        for (Engine::AudioSource* s : manager->OneShotSources())
        {
            if (s->isPlaying())
            {
                out.push_back(s->clip()->Name());
            }
        }
        return out;
    }

    static constexpr double FRAME = 0.1; // [s]
    std::shared_ptr<SoundTable> table;
    TestAudioManager* manager = nullptr;
};

using V = std::vector<std::string>;

TEST_F(AudioManagerFixture, ShouldPlayEachOneShotOnItsOwnSourceAndRemoveItAfterItEnds)
{
    manager->PlaySound("cut_wood");
    manager->PlaySound("cut_wood"); // the same frame: two sources
    EXPECT_EQ(PlayingClips(), (V{"cut_wood", "cut_wood"}));
    // Taken while both one-shot sources exist, so the later count must be exactly two lower.
    const std::size_t components = manager->gameObject()->Components().size();
    Step();
    EXPECT_EQ(manager->PlayingOneShotCount(), 2u) << "still playing after 0.1 s";
    EXPECT_FLOAT_EQ(manager->OneShotSources()[0]->volume(), 0.8f) << "the row's volume";
    // This makes 0.3 s in all, past the 0.2 s clip; at 0.1 s both were still playing.
    Step(2);
    EXPECT_EQ(manager->PlayingOneShotCount(), 0u) << "removed once they stopped";
    // The component count is read one frame after the one-shot count reached zero, which leaves
    // time for the removed sources to leave the object.
    Step();
    EXPECT_EQ(manager->gameObject()->Components().size(), components - 2) << "the sources are gone too";
}

TEST_F(AudioManagerFixture, ShouldIgnoreEmptyAndUnknownIdsSilently)
{
    manager->PlaySound("");
    manager->PlaySound("no_such_sound");
    manager->StartLoopSound("no_such_sound");
    EXPECT_EQ(manager->PlayingOneShotCount(), 0u);
    EXPECT_EQ(manager->GetSoundData("no_such_sound"), nullptr);
    // An id that isn't in the table is no error: nothing is logged at any level, so callers may
    // pass ids without checking them first.
    EXPECT_EQ(Engine::Log::Entries().size(), 0u);
}

TEST_F(AudioManagerFixture, ShouldPlayNothingWhileSoundsAreNotAllowed)
{
    // Each entry closes one gate. The lambdas capture the fixture by reference and run later,
    // inside the loop.
    const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
        {"switch off", [&] { manager->allowed = false; }},
        {"no input focus", [&] { Engine::Application::SetFocus(false); }},
    };
    for (const auto& [label, refuse] : refusals)
    {
        SCOPED_TRACE(label);
        // Both gates are opened again before one is closed; otherwise the switch turned off by the
        // first case would also explain the silence in the second.
        manager->allowed = true;
        Engine::Application::SetFocus(true);
        refuse();
        manager->PlaySound("cut_wood");
        manager->PlaySoundWithCooldown("cut_wood", 0.5f);
        manager->StartLoopSound("footsteps");
        EXPECT_EQ(manager->PlayingOneShotCount(), 0u);
        // A refused loop doesn't even get a source, so nothing is left that could start sounding
        // once sounds are allowed again.
        EXPECT_EQ(manager->LoopSource("footsteps"), nullptr);
    }
}

TEST_F(AudioManagerFixture, ShouldRefuseASoundWithinItsCooldownOnUnscaledTime)
{
    Engine::Time::SetTimeScale(0.0f);                 // game time stands still; the cooldown still runs
    manager->PlaySoundWithCooldown("cut_wood", 0.5f); // t = 0
    EXPECT_EQ(manager->PlayingOneShotCount(), 1u);
    // At 0.3 s the first 0.2 s clip has ended and been removed, so a count of 0 after the next
    // call can only mean that the call was refused. The 0.5 s cooldown still has 0.2 s to go.
    Step(3); // t = 0.3
    manager->PlaySoundWithCooldown("cut_wood", 0.5f);
    EXPECT_EQ(manager->PlayingOneShotCount(), 0u) << "refused";
    // 0.6 s after the first sound the cooldown is over. The refused call at 0.3 s must not have
    // restarted it, or it would last until 0.8 s.
    Step(3); // t = 0.6
    manager->PlaySoundWithCooldown("cut_wood", 0.5f);
    EXPECT_EQ(PlayingClips(), (V{"cut_wood"}));
}

TEST_F(AudioManagerFixture, ShouldKeepOneLoopSourcePerIdAndRestartItAfterAStop)
{
    manager->StartLoopSound("footsteps");
    Engine::AudioSource* loop = manager->LoopSource("footsteps");
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->loop());
    // 0.5 s against a clip of 0.3 s, so a source that didn't loop would have stopped by now.
    Step(5); // longer than the clip: it loops
    EXPECT_TRUE(loop->isPlaying());
    manager->StartLoopSound("footsteps");
    EXPECT_EQ(manager->LoopSource("footsteps"), loop) << "created once per id";
    // Stopping keeps the source, so the pointer taken above stays usable and the next start plays
    // on the same one.
    manager->StopLoopSound("footsteps");
    EXPECT_FALSE(loop->isPlaying());
    manager->StartLoopSound("footsteps");
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_EQ(manager->PlayingOneShotCount(), 0u) << "loops are not one-shots";
}

TEST_F(AudioManagerFixture, ShouldKeepTheMusicGoingForTheSameTrackAndStopItForAnUnknownOne)
{
    Engine::AudioSource* music = manager->MusicSource();
    ASSERT_NE(music, nullptr);
    // The music source sits on the manager's own object and exists before any track is asked for.
    EXPECT_EQ(music->gameObject(), manager->gameObject());
    manager->PlayMusic("music_a");
    Step(3);
    // Compared exactly below, since no step lies between: asking for the current track again must
    // leave the position untouched.
    const double before = music->time();
    EXPECT_GT(before, 0.0);
    manager->PlayMusic("music_a");
    EXPECT_DOUBLE_EQ(music->time(), before) << "not restarted";
    manager->PlayMusic("music_b");
    EXPECT_EQ(music->clip()->Name(), "music_b");
    // Another track reuses the same source but begins at its start rather than at the old position
    // of about 0.3 s.
    EXPECT_NEAR(music->time(), 0.0, 1e-9);
    // An empty id is the way to stop the music.
    manager->PlayMusic("");
    EXPECT_FALSE(music->isPlaying());
    // Starts a track again so that the unknown id has something to stop; after the empty id the
    // source was already silent.
    manager->PlayMusic("music_a");
    manager->PlayMusic("no_such_track");
    EXPECT_FALSE(music->isPlaying());
}

TEST_F(AudioManagerFixture, ShouldPauseTheMusicWhileTheApplicationLacksFocus)
{
    manager->PlayMusic("music_a");
    // Goes through the world's broadcast to its components, unlike the refusal test, which changes
    // the focus state that the manager asks for.
    world->BroadcastApplicationFocus(false);
    // Paused rather than stopped, so regaining focus resumes the track without another PlayMusic
    // call.
    EXPECT_TRUE(manager->MusicSource()->isPaused());
    world->BroadcastApplicationFocus(true);
    EXPECT_TRUE(manager->MusicSource()->isPlaying());
}

// One event and the exact list of clips that must be playing right after it; an empty list means
// the event stays silent.
struct EventSoundCase
{
    const char* label;
    std::function<void()> send;
    std::vector<std::string> expected;
};

TEST_F(AudioManagerFixture, ShouldAnswerWindowMessageBoxAndSkinEventsWithTheirSounds)
{
    using namespace Helpers;
    // The flags choose the sound. A message box gives the info or error sound by its second flag,
    // and only when it opens. A window sounds on opening and closing, but stays silent when its
    // second flag is false, as with "Hud".
    const std::vector<EventSoundCase> cases = {
        {"message box opens",
         [] { EventManager::ProcessEventNow(MessageBoxEvent(true, false)); },
         {"open_messagebox_info"}},
        {"error box opens",
         [] { EventManager::ProcessEventNow(MessageBoxEvent(true, true)); },
         {"open_messagebox_error"}},
        {"message box closes", [] { EventManager::ProcessEventNow(MessageBoxEvent(false, false)); }, {}},
        {"window opens",
         [] { EventManager::ProcessEventNow(UIWindowStateEvent(true, true, "Shop")); },
         {"open_window"}},
        {"window closes",
         [] { EventManager::ProcessEventNow(UIWindowStateEvent(false, true, "Shop")); },
         {"close_window_or_messagebox"}},
        {"silent window", [] { EventManager::ProcessEventNow(UIWindowStateEvent(true, false, "Hud")); }, {}},
        {"skin unlocked",
         [] { EventManager::ProcessEventNow(SkinUnlockedEvent(2, "chest")); },
         {"skin_unlock"}},
        {"skin equipped", [] { EventManager::ProcessEventNow(SkinEquippedEvent(2)); }, {"skin_equip"}},
        {"box button clicked", [] { EventManager::ProcessEventNow(UIMessageBoxClickedEvent()); }, {}},
    };
    for (const EventSoundCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // 0.5 s outlasts the 0.2 s clips, so PlayingClips holds only what this case's event
        // started.
        Step(5); // the previous sound has ended and gone
        ASSERT_EQ(manager->PlayingOneShotCount(), 0u);
        // ProcessEventNow delivers the event during the call, so the result can be read without a
        // step.
        c.send();
        EXPECT_EQ(PlayingClips(), c.expected);
    }
}

TEST_F(AudioManagerFixture, ShouldPlayPressAndReleaseSoundsOnAButton)
{
    // The handler is given no reference to the manager, yet its sounds appear on the manager's
    // sources. The pointer calls are made directly, without an input system.
    auto* button = Engine::GameObject::Create("Button")->AddComponent<Helpers::ButtonSoundHandler>();
    Engine::PointerEventData data;
    button->OnPointerDown(data);
    button->OnPointerUp(data);
    EXPECT_EQ(PlayingClips(), (V{"button_click", "button_click_release"}));
}

TEST_F(AudioManagerFixture, ShouldKeepASecondManagerSilentInEveryBuild)
{
    // SetUp already made the first manager, so this one is the duplicate. It is marked and
    // reported as an error, while the first stays the instance.
    TestAudioManager* second = Make("Audio 2");
    EXPECT_TRUE(second->IsDuplicate());
    EXPECT_EQ(BaseAudioManager2D::InstanceBase(), manager);
    EXPECT_TRUE(Engine::Log::Contains("there is already one on Audio", Engine::LogLevel::Error));
    Step();
    Helpers::EventManager::ProcessEventNow(Helpers::SkinEquippedEvent(1));
    EXPECT_EQ(PlayingClips(), (V{"skin_equip"})) << "one sound, not two";
    // The duplicate never registered for the event or has withdrawn by now. This checks the cause,
    // where the clip list only shows the effect.
    EXPECT_EQ(Helpers::EventManager::Bus().ListenerCount(Helpers::SkinEquippedEvent::ID), 1u);
}

TEST_F(AudioManagerFixture, ShouldReportBadRowsAndKeepTheGoodOnes)
{
    // Removes the manager from SetUp first, or the new one would count as a duplicate and stay
    // silent. Clearing the log keeps earlier entries from satisfying the check below.
    world->Clear();
    Engine::Log::ClearCapture();
    table = std::make_shared<SoundTable>();
    // Both rows share an id but hold clips with different names, which is how the test can tell
    // the row that was used.
    table->m_dataArray.push_back(
        SoundData{"cut_wood", Engine::AssetRef<Engine::AudioClip>(Clip("first", 0.2)), 1.0f});
    table->m_dataArray.push_back(
        SoundData{"cut_wood", Engine::AssetRef<Engine::AudioClip>(Clip("second", 0.2)), 1.0f});
    // The problem text is entered by hand, as no file is loaded here; the manager's part is to log
    // the table's problems as errors.
    table->m_problems.push_back(
        "audio/sounds.json: $.m_dataArray[1].m_ID: the id \"cut_wood\" is used twice");
    manager = Make("Audio");
    EXPECT_TRUE(Engine::Log::Contains("is used twice", Engine::LogLevel::Error));
    manager->PlaySound("cut_wood");
    EXPECT_EQ(PlayingClips(), (V{"first"})) << "the first row of a repeated id counts";
}

} // namespace
