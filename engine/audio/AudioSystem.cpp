/*
 * Connects the world to one audio device and keeps the state that outlasts single voices: master
 * volume, mute and the current music. At program start it registers a device factory and a world
 * setup step with the Runner; a system first made through Get() has a null device of its own
 * instead. Music calls act on m_musicVoice, whether PlayMusic or an AudioSource started it.
 */
#include "engine/audio/AudioSystem.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/MixerAudioDevice.h"
#include "engine/audio/NullAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Runner.h"

#include <algorithm>

namespace Engine
{
namespace
{
// The lambda runs during static initialisation; the bool exists only to give it a place to run.
const bool s_hooks = []
{
    Runner::RegisterAudioDevice(&AudioSystem::MakeDevice);
    Runner::AddWorldSetup([](World& world, Platform& platform)
                          { world.GetOrCreateSystem<AudioSystem>(platform.Audio()); });
    return true;
}();
} // namespace

std::unique_ptr<AudioDevice> AudioSystem::MakeDevice(bool headless)
{
    if (headless) return std::make_unique<NullAudioDevice>("headless");
    std::string error;
    if (auto device = MixerAudioDevice::Open(error)) return device;
    Log::Warning("Audio: no sound device ({0}); the game runs silent", error);
    return std::make_unique<NullAudioDevice>("no sound device");
}

AudioSystem::AudioSystem(AudioDevice* device) : m_device(device)
{
    if (!m_device)
    {
        m_ownDevice = std::make_unique<NullAudioDevice>("no platform");
        m_device = m_ownDevice.get();
    }
}

AudioSystem::~AudioSystem()
{
    // The platform's device outlives the world: leave it quiet for the next one.
    if (!m_ownDevice) m_device->StopAll();
}

AudioSystem* AudioSystem::Get()
{
    World* world = World::Current();
    return world ? world->GetOrCreateSystem<AudioSystem>() : nullptr;
}

void AudioSystem::ApplyMaster()
{
    // Mute leaves m_masterVolume alone, so unmuting brings back the last level set, even one set
    // while muted.
    m_device->SetMasterVolume(m_muted ? 0.0f : m_masterVolume);
}

void AudioSystem::SetMasterVolume(float volume)
{
    m_masterVolume = std::clamp(volume, 0.0f, 1.0f);
    ApplyMaster();
}

void AudioSystem::SetMute(bool muted)
{
    m_muted = muted;
    ApplyMaster();
}

void AudioSystem::PlayMusic(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop)
{
    m_device->Stop(m_musicVoice);
    m_musicVoice = 0;
    m_musicClip.reset();
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (!clip) return;
    m_musicVoice = m_device->Play(clip, m_musicVolume, loop, VoiceKind::Music);
    // A refused clip, such as one with no frames, gives voice 0 and is not kept.
    if (m_musicVoice) m_musicClip = clip;
}

void AudioSystem::AdoptMusicVoice(VoiceId voice, std::shared_ptr<const AudioClip> clip)
{
    m_musicVoice = voice;
    m_musicClip = std::move(clip);
}

void AudioSystem::StopMusic()
{
    m_device->Stop(m_musicVoice);
    m_musicVoice = 0;
    m_musicClip.reset();
}

void AudioSystem::PauseMusic()
{
    m_device->SetPaused(m_musicVoice, true);
}
void AudioSystem::ResumeMusic()
{
    m_device->SetPaused(m_musicVoice, false);
}

void AudioSystem::SetMusicVolume(float volume)
{
    m_musicVolume = std::clamp(volume, 0.0f, 1.0f);
    m_device->SetVolume(m_musicVoice, m_musicVolume);
}

bool AudioSystem::IsMusicPlaying() const
{
    return m_device->State(m_musicVoice) == VoiceState::Playing;
}
bool AudioSystem::IsMusicPaused() const
{
    return m_device->State(m_musicVoice) == VoiceState::Paused;
}

const AudioClip* AudioSystem::MusicClip() const
{
    // A one-shot that ends is released inside the device without word to this system, so
    // m_musicClip can outlive its voice; the state check hides it.
    return m_device->State(m_musicVoice) != VoiceState::Stopped ? m_musicClip.get() : nullptr;
}

void AudioSystem::OnFrameEnd()
{
    // The platform advances its own device; doing it here too would count each frame twice.
    if (m_ownDevice) m_ownDevice->Advance(Time::UnscaledDeltaTime());
}
} // namespace Engine
