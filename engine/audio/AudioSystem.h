// The world's audio service: the device (the platform's, or a null device of its own), the
// master volume and mute, and the one music voice. AudioSources play through it.
#pragma once

#include "engine/core/World.h"
#include "engine/platform/AudioDevice.h"

#include <memory>

namespace Engine
{
class AudioClip;

class AudioSystem final : public WorldSystem
{
public:
    // `device` belongs to the platform, which advances it; nullptr makes a null device that
    // this system owns and advances by the unscaled frame time at the end of each frame.
    explicit AudioSystem(AudioDevice* device = nullptr);
    ~AudioSystem() override;

    // The current world's system, made (with a null device) when there is none yet.
    static AudioSystem* Get();

    // The device for a run: the null device headless; SDL_mixer in a window, or a null device
    // and one warning when the machine has no sound. The runner calls it through its hook.
    static std::unique_ptr<AudioDevice> MakeDevice(bool headless);

    AudioDevice& Device() { return *m_device; }
    const AudioDevice& Device() const { return *m_device; }

    // ---- master ----
    float MasterVolume() const { return m_masterVolume; } // [0, 1]
    void SetMasterVolume(float volume);
    bool IsMuted() const { return m_muted; }
    void SetMute(bool muted);

    // ---- music: one looping voice that one-shots never steal ----
    // Starts `clip` from the beginning (replacing what played); nullptr stops the music.
    void PlayMusic(const std::shared_ptr<const AudioClip>& clip, float volume = 1.0f, bool loop = true);
    void StopMusic();
    void PauseMusic();
    void ResumeMusic();
    void SetMusicVolume(float volume);
    float MusicVolume() const { return m_musicVolume; }
    bool IsMusicPlaying() const; // playing, not paused
    bool IsMusicPaused() const;
    const AudioClip* MusicClip() const; // nullptr when no music runs

    // Music started by an AudioSource marked as music goes through here too, so the last one
    // started owns the channel.
    VoiceId MusicVoice() const { return m_musicVoice; }
    void AdoptMusicVoice(VoiceId voice, std::shared_ptr<const AudioClip> clip);

    void OnFrameEnd() override;

private:
    void ApplyMaster();

    std::unique_ptr<AudioDevice> m_ownDevice;
    AudioDevice* m_device = nullptr;
    float m_masterVolume = 1.0f;
    bool m_muted = false;
    VoiceId m_musicVoice = 0;
    float m_musicVolume = 1.0f;
    std::shared_ptr<const AudioClip> m_musicClip;
};
} // namespace Engine
