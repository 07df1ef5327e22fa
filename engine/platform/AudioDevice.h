// Where sound goes: SDL_mixer in a window (MixerAudioDevice), a null device that only keeps
// time headless (NullAudioDevice). Voices are addressed by ids that go stale when the voice
// ends or is stolen, so a caller never controls someone else's sound.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Engine
{
class AudioClip;

using VoiceId = uint64_t; // 0 = no voice

enum class VoiceState
{
    Stopped, // finished, stopped, stolen, or never started
    Playing,
    Paused
};

enum class VoiceKind
{
    Effect, // one of the shared voices; the oldest is stolen when all are busy
    Music   // the one music voice: never stolen; a new music voice replaces the old one
};

class AudioDevice
{
public:
    static constexpr int EFFECT_VOICES = 64; // SDL_mixer's default of 8 is far too few for one-shots

    virtual ~AudioDevice() = default;
    // True when sound reaches an output (false for the null device).
    virtual bool IsOpen() const = 0;
    virtual std::string Name() const = 0;
    virtual int EffectVoiceCount() const { return EFFECT_VOICES; }

    // Starts a clip at `volume` [0, 1]; 0 when the clip is empty.
    virtual VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop,
                         VoiceKind kind) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetPaused(VoiceId voice, bool paused) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
    virtual VoiceState State(VoiceId voice) const = 0;
    // [s] into the clip (wrapped for loops); 0 when stopped.
    virtual double Position(VoiceId voice) const = 0;
    // Voices playing or paused, the music voice included.
    virtual int ActiveVoices() const = 0;
    // Scales every voice [0, 1]; 0 is silence (mute) while voices keep running.
    virtual void SetMasterVolume(float volume) = 0;
    virtual void StopAll() = 0;

    // Advances playback by the frame time [s]: the null device's clock (SDL_mixer keeps its own
    // and ignores it). Called once a frame by whoever owns the device: the platform at the end of
    // its frame, or the AudioSystem for a device it made itself.
    virtual void Advance(double /*seconds*/) {}
};
} // namespace Engine
