// A component that plays one clip at a time: a one-shot or a loop on the shared effect voices,
// or, when marked as music, on the music voice. Disabling or destroying it stops its sound.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/platform/AudioDevice.h"

#include <memory>

namespace Engine
{
class AudioSource : public Behaviour
{
public:
    AudioSource() = default;

    const AudioClip* clip() const { return m_clip.Get(); }
    const AssetRef<AudioClip>& clipRef() const { return m_clip; }
    // A new clip takes effect at the next Play; the current sound goes on.
    void SetClip(const AssetRef<AudioClip>& clip) { m_clip = clip; }
    void SetClip(std::shared_ptr<AudioClip> clip) { m_clip = AssetRef<AudioClip>(std::move(clip)); }

    float volume() const { return m_volume; } // [0, 1]
    void SetVolume(float volume);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; } // at the next Play
    bool mute() const { return m_mute; }
    void SetMute(bool mute);
    bool isMusic() const { return m_music; }
    void SetMusic(bool music) { m_music = music; } // at the next Play
    bool playOnAwake() const { return m_playOnAwake; }
    void SetPlayOnAwake(bool play) { m_playOnAwake = play; }

    // Starts the clip from the beginning (restarting it if it plays). Nothing without a clip or
    // while the component is not active and enabled.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Playing and not paused; false once a one-shot has ended or its voice was stolen.
    bool isPlaying() const;
    bool isPaused() const;
    // [s] into the clip; 0 when stopped.
    double time() const;
    // The device voice of the last Play (stale once it ended).
    VoiceId voice() const { return m_voice; }

    void Fields(FieldVisitor& f) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    AudioDevice* Device() const;
    float HeardVolume() const { return m_mute ? 0.0f : m_volume; }

    AssetRef<AudioClip> m_clip;
    float m_volume = 1.0f;
    bool m_loop = false;
    bool m_mute = false;
    bool m_playOnAwake = true; // plays each time it is enabled
    bool m_music = false;      // on the music voice instead of an effect voice
    VoiceId m_voice = 0;
};
} // namespace Engine
