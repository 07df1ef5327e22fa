/*
 * Turns a source's settings into calls on the world's audio device, keeping the id of the voice it
 * last started. Play may create the audio system on the way; the other calls go through Device(),
 * which creates nothing, and they do nothing without a world or system. A music source also hands
 * its voice to the AudioSystem, so both then hold the same id.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

#include <algorithm>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(AudioSource, "AudioSource");

void AudioSource::Fields(FieldVisitor& f)
{
    f("m_clip", m_clip);
    f("m_volume", m_volume);
    f("m_loop", m_loop);
    f("m_mute", m_mute);
    f("m_playOnAwake", m_playOnAwake);
    f("m_music", m_music);
}

// The device of the world's audio system, without making one: a source that never played has
// nothing to stop.
AudioDevice* AudioSource::Device() const
{
    World* world = World::Current();
    AudioSystem* system = world ? world->GetSystem<AudioSystem>() : nullptr;
    return system ? &system->Device() : nullptr;
}

void AudioSource::SetVolume(float volume)
{
    // The setting is kept even while muted; HeardVolume sends 0 until SetMute(false) sends the
    // stored value again.
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (AudioDevice* d = Device()) d->SetVolume(m_voice, HeardVolume());
}

void AudioSource::SetMute(bool mute)
{
    m_mute = mute;
    if (AudioDevice* d = Device()) d->SetVolume(m_voice, HeardVolume());
}

void AudioSource::Play()
{
    AudioSystem* system = AudioSystem::Get();
    if (!system) return;
    AudioDevice& device = system->Device();
    device.Stop(m_voice);
    // Forgotten before the checks below, so Play on a disabled source or one without a clip leaves
    // it stopped.
    m_voice = 0;
    if (!m_clip || !isActiveAndEnabled()) return;
    if (m_music)
    {
        device.Stop(system->MusicVoice()); // the music voice has one owner: the last to play
        m_voice = device.Play(m_clip.Shared(), HeardVolume(), m_loop, VoiceKind::Music);
        system->AdoptMusicVoice(m_voice, m_clip.Shared());
    }
    else
        m_voice = device.Play(m_clip.Shared(), HeardVolume(), m_loop, VoiceKind::Effect);
}

void AudioSource::Stop()
{
    if (AudioDevice* d = Device()) d->Stop(m_voice);
    m_voice = 0;
}

void AudioSource::Pause()
{
    if (AudioDevice* d = Device()) d->SetPaused(m_voice, true);
}

void AudioSource::UnPause()
{
    if (AudioDevice* d = Device()) d->SetPaused(m_voice, false);
}

bool AudioSource::isPlaying() const
{
    const AudioDevice* d = Device();
    return d && d->State(m_voice) == VoiceState::Playing;
}

bool AudioSource::isPaused() const
{
    const AudioDevice* d = Device();
    return d && d->State(m_voice) == VoiceState::Paused;
}

double AudioSource::time() const
{
    const AudioDevice* d = Device();
    return d ? d->Position(m_voice) : 0.0;
}

void AudioSource::OnEnable()
{
    if (m_playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable()
{
    // Stop forgets the voice, so enabling the source again can only start the clip from the
    // beginning, not resume it.
    Stop();
}
void AudioSource::OnDestroy()
{
    Stop();
}
} // namespace Engine
