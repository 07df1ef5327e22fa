// BaseAudioManager2D: creation, one-shots, loops, music and the bus reactions.
#include "helpers/audio/BaseAudioManager2D.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

#include <algorithm>
#include <array>

namespace Helpers
{

namespace
{

// Both OnCreate and OnDestroy walk this list, so adding an id here keeps subscribing and
// unsubscribing matched. A new id also needs its case in OnEvent.
constexpr std::array<std::uint32_t, 7> SUBSCRIBED_EVENTS = {
    MessageBoxEvent::ID,   UIWindowStateEvent::ID, UIMessageBoxClickedEvent::ID,
    SkinUnlockedEvent::ID, SkinEquippedEvent::ID,  RewardedAdShownEvent::ID,
    AdClosedEvent::ID,
};

} // namespace

void BaseAudioManager2D::OnCreate()
{
    // A real check, also in shipped builds: a second manager would subscribe again and every
    // event sound would play twice.
    if (BaseAudioManager2D* existing = InstanceBase(); existing && existing != this)
    {
        Engine::Log::Error("Audio manager on {0}: there is already one on {1}; this one stays silent",
                           gameObject()->name(), existing->gameObject()->name());
        // Set before Destroy because the play methods and OnEvent test this flag, which keeps the
        // component silent for as long as it still exists.
        m_isDuplicate = true;
        SetEnabled(false);
        Engine::Object::Destroy(this);
        return;
    }
    Engine::Services::Set<BaseAudioManager2D>(this);
    m_audioSourceList.reserve(AUDIO_SOURCE_LIST_CAPACITY);

    Engine::AudioSource* music = gameObject()->GetComponent<Engine::AudioSource>();
    if (!music)
    {
        music = gameObject()->AddComponent<Engine::AudioSource>();
    }
    music->SetPlayOnAwake(false); // the manager starts and resumes the track itself
    music->SetLoop(true);
    music->SetMusic(true);
    m_musicAudioSource = music;

    // A table set through the field or UseSoundTable wins; the default asset is loaded only when
    // there is none.
    if (!m_soundTable)
    {
        std::string error;
        if (!m_soundTable.Load(SoundTable::DEFAULT_ASSET_PATH, error))
        {
            Engine::Log::Error("Audio manager: cannot load the sound table: {0}; no sound will play", error);
        }
    }
    if (const SoundTable* table = m_soundTable.Get())
    {
        for (const std::string& problem : table->m_problems)
        {
            Engine::Log::Error("Audio manager: {0}", problem);
        }
        for (const SoundData& row : table->m_dataArray)
        {
            // Rows without an id or a clip stay out of the cache, so GetSoundData returns nullptr
            // for them as it does for unknown ids.
            if (!row.m_ID.empty() && row.m_clip)
            {
                m_soundDataCache.emplace(row.m_ID, row); // the first of a repeated id counts
            }
        }
    }

    for (std::uint32_t id : SUBSCRIBED_EVENTS)
    {
        EventManager::AddListener(this, id);
    }
    m_subscribed = true;
}

void BaseAudioManager2D::OnDestroy()
{
    // A duplicate returned from OnCreate before subscribing, so it has nothing to remove.
    if (m_subscribed)
    {
        for (std::uint32_t id : SUBSCRIBED_EVENTS)
        {
            EventManager::RemoveListener(this, id);
        }
        m_subscribed = false;
    }
    Engine::Services::Clear<BaseAudioManager2D>(this);
}

// ---- lookups --------------------------------------------------------------------------------

const SoundData* BaseAudioManager2D::GetSoundData(std::string_view soundId) const
{
    // The map's std::less<> lets find take the string_view directly, without building a
    // std::string.
    auto it = m_soundDataCache.find(soundId);
    return it != m_soundDataCache.end() ? &it->second : nullptr;
}

bool BaseAudioManager2D::IsAllowedToPlaySounds() const
{
    return Engine::Application::HasFocus();
}

Engine::AudioSource* BaseAudioManager2D::LoopSource(std::string_view soundId) const
{
    // The result is nullptr both for an id that never looped and for one whose source has since
    // been destroyed.
    auto it = m_loopAudioSources.find(soundId);
    return it != m_loopAudioSources.end() ? it->second.Get() : nullptr;
}

std::vector<Engine::AudioSource*> BaseAudioManager2D::OneShotSources() const
{
    std::vector<Engine::AudioSource*> out;
    for (const auto& ref : m_audioSourceList)
    {
        if (Engine::AudioSource* s = ref.Get())
        {
            out.push_back(s);
        }
    }
    return out;
}

// ---- one-shots and loops --------------------------------------------------------------------

Engine::AudioSource* BaseAudioManager2D::AddSource(const SoundData& data, bool loop)
{
    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    // Callers start the source themselves, once clip, volume and looping are set.
    source->SetPlayOnAwake(false);
    source->SetClip(data.m_clip);
    source->SetVolume(data.m_volume);
    source->SetLoop(loop);
    return source;
}

void BaseAudioManager2D::PlaySound(std::string_view soundId)
{
    if (m_isDuplicate || !IsAllowedToPlaySounds() || soundId.empty())
    {
        return;
    }
    const SoundData* data = GetSoundData(soundId);
    if (!data)
    {
        return; // unknown ids are ignored silently
    }
    // Each call gets its own source, so the same sound can overlap with itself.
    Engine::AudioSource* source = AddSource(*data, false);
    source->Play();
    m_audioSourceList.emplace_back(source);
}

void BaseAudioManager2D::PlaySoundWithCooldown(std::string_view soundId, float cooldown)
{
    // Repeats the tests of PlaySound, because a call that would play nothing must not start a
    // cooldown.
    if (m_isDuplicate || !IsAllowedToPlaySounds() || !GetSoundData(soundId))
    {
        return;
    }
    const double now = Engine::Time::UnscaledTime();
    auto it = m_soundMetas.find(soundId);
    // The cooldown of this call counts, not the stored one. With a last play at 10.0 and a
    // cooldown of 0.5, a call at 10.3 is refused and one at 10.5 plays. A refused call leaves the
    // time alone, and an id without an entry passes.
    if (it != m_soundMetas.end() && now - it->second.lastTimePlayed < cooldown)
    {
        return;
    }
    PlaySound(soundId);
    if (it == m_soundMetas.end())
    {
        it = m_soundMetas.emplace(std::string(soundId), SoundMeta{}).first;
    }
    it->second.lastTimePlayed = now;
    it->second.cooldown = cooldown;
}

void BaseAudioManager2D::OnLateUpdate()
{
    // After the frame's sounds started: remove the one-shots that have ended.
    auto ended = [](const Engine::Ref<Engine::AudioSource>& ref)
    {
        // The predicate also destroys the ended source. That works because remove_if calls it
        // exactly once per element. References whose source is already gone are dropped as well.
        Engine::AudioSource* s = ref.Get();
        if (s && s->isPlaying())
        {
            return false;
        }
        if (s)
        {
            Engine::Object::Destroy(s);
        }
        return true;
    };
    // remove_if keeps the order of the remaining sources, which OneShotSources relies on to return
    // the oldest first.
    m_audioSourceList.erase(std::remove_if(m_audioSourceList.begin(), m_audioSourceList.end(), ended),
                            m_audioSourceList.end());
}

void BaseAudioManager2D::StartLoopSound(std::string_view soundId)
{
    if (m_isDuplicate || !IsAllowedToPlaySounds())
    {
        return;
    }
    const SoundData* data = GetSoundData(soundId);
    if (!data)
    {
        return;
    }
    Engine::AudioSource* source = LoopSource(soundId);
    if (!source)
    {
        source = AddSource(*data, true);
        // Assignment through operator[] also replaces an entry whose source was destroyed; emplace
        // would leave the dead reference in place.
        m_loopAudioSources[std::string(soundId)] = source;
        source->Play();
    }
    else if (!source->isPlaying())
    {
        source->Play();
    }
}

void BaseAudioManager2D::StopLoopSound(std::string_view soundId)
{
    if (Engine::AudioSource* source = LoopSource(soundId))
    {
        // The stopped source stays in the map, so the next StartLoopSound for this id reuses it.
        source->Stop();
    }
}

// ---- music ----------------------------------------------------------------------------------

void BaseAudioManager2D::PlayMusic(std::string_view soundId)
{
    Engine::AudioSource* music = m_musicAudioSource.Get();
    if (!music || m_isDuplicate)
    {
        return;
    }
    const SoundData* data = soundId.empty() ? nullptr : GetSoundData(soundId);
    if (!data)
    {
        StopMusic();
        return;
    }
    // Set before the early return and even while the source is disabled, so that SetMusicEnabled
    // can start the track later.
    m_musicWanted = true;
    // A paused track counts as current too; otherwise asking for the same music during an ad would
    // restart it.
    if (music->clip() == data->m_clip.Get() && (music->isPlaying() || music->isPaused()))
    {
        return; // already this track
    }
    music->Stop();
    music->SetClip(data->m_clip);
    music->SetVolume(data->m_volume);
    music->Play(); // nothing while the music switch holds the source off
    // A track started during an ad or without focus must be paused again at once.
    ApplyMusicPause();
}

void BaseAudioManager2D::StopMusic()
{
    // Cleared even without a source, so that enabling music later does not bring the track back.
    m_musicWanted = false;
    if (Engine::AudioSource* music = m_musicAudioSource.Get())
    {
        music->Stop();
    }
}

void BaseAudioManager2D::SetMusicEnabled(bool musicEnabled)
{
    Engine::AudioSource* music = m_musicAudioSource.Get();
    // Returning when nothing changes keeps a repeated call with true from reaching Play on a
    // running track.
    if (!music || music->enabled() == musicEnabled)
    {
        return;
    }
    music->SetEnabled(musicEnabled); // disabling stops the track
    if (musicEnabled && m_musicWanted)
    {
        music->Play();
        ApplyMusicPause();
    }
}

void BaseAudioManager2D::ApplyMusicPause()
{
    Engine::AudioSource* music = m_musicAudioSource.Get();
    if (!music)
    {
        return;
    }
    // The two reasons are kept apart so that ending one does not cancel the other. If focus is
    // lost and regained during an ad, the ad flag is still set and the music stays paused until
    // AdClosedEvent.
    if (m_musicPausedForAd || m_musicPausedForFocus)
    {
        music->Pause();
    }
    else
    {
        music->UnPause();
    }
}

void BaseAudioManager2D::OnApplicationFocus(bool hasFocus)
{
    m_musicPausedForFocus = !hasFocus;
    ApplyMusicPause();
}

// ---- bus ------------------------------------------------------------------------------------

void BaseAudioManager2D::OnEvent(const BaseEvent& baseEvent)
{
    if (m_isDuplicate)
    {
        return;
    }
    switch (baseEvent.id)
    {
    case MessageBoxEvent::ID:
        // Only opening makes a sound here; the closing of a message box passes without one.
        if (const auto* e = EventCast<MessageBoxEvent>(baseEvent); e && e->isOpening)
        {
            PlaySound(e->isError ? "open_messagebox_error" : "open_messagebox_info");
        }
        break;
    case UIWindowStateEvent::ID:
        // The sender of the event can mute both window sounds through soundsEnabled.
        if (const auto* e = EventCast<UIWindowStateEvent>(baseEvent); e && e->soundsEnabled)
        {
            PlaySound(e->isOpening ? "open_window" : "close_window_or_messagebox");
        }
        break;
    case SkinUnlockedEvent::ID:
        PlaySound("skin_unlock");
        break;
    case SkinEquippedEvent::ID:
        PlaySound("skin_equip");
        break;
    case RewardedAdShownEvent::ID:
        m_musicPausedForAd = true;
        ApplyMusicPause();
        break;
    case AdClosedEvent::ID:
        m_musicPausedForAd = false;
        ApplyMusicPause();
        break;
    default:
        break; // UIMessageBoxClickedEvent: nothing
    }
}

} // namespace Helpers
