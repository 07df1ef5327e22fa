// Sound through SDL_mixer: 64 effect channels (the oldest one-shot is stolen when all are busy)
// and one music channel that effects never take. Clips are converted to the output format the
// first time they play and kept while the clip lives. What the game reads back (a voice's state
// and position, which channel a new voice takes) keeps time on the frame clock that Advance()
// drives, as the null device does, not on the sound card's: so a session played with sound
// replays headless to the same state from its recorded frame times.
#pragma once

#include "engine/audio/internal/VoiceTable.h"
#include "engine/platform/AudioDevice.h"

#include <memory>
#include <string>
#include <unordered_map>

struct Mix_Chunk;

namespace Engine
{
class MixerAudioDevice final : public AudioDevice
{
public:
    static constexpr int OUTPUT_RATE = 44100; // [Hz]
    static constexpr int BUFFER_FRAMES = 1024;

    // Opens the default output (SDL_AUDIODRIVER picks the driver); nullptr with `error` when
    // there is none. Only one can be open at a time.
    static std::unique_ptr<MixerAudioDevice> Open(std::string& error);
    ~MixerAudioDevice() override;

    bool IsOpen() const override { return true; }
    std::string Name() const override;
    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop,
                 VoiceKind kind) override;
    void Stop(VoiceId voice) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void SetVolume(VoiceId voice, float volume) override;
    VoiceState State(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    int ActiveVoices() const override;
    void SetMasterVolume(float volume) override;
    void StopAll() override;
    void Advance(double seconds) override;

    int AllocatedChannels() const; // as SDL_mixer reports them

private:
    MixerAudioDevice() = default;
    struct Channel
    {
        std::shared_ptr<const AudioClip> clip; // kept alive while it may play
        double length = 0.0;                   // [s]
        double position = 0.0;                 // [s] on the frame clock
        bool paused = false;
    };
    struct CachedChunk
    {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    static constexpr int MUSIC_CHANNEL = 0;
    int Locate(VoiceId voice) const; // mixer channel, or -1
    void Release(int channel);       // the voice ends (the sound itself may ring out)
    Mix_Chunk* ChunkFor(const std::shared_ptr<const AudioClip>& clip);
    void ApplyVolume(int channel);

    std::string m_driver;
    VoiceTable m_effects{EFFECT_VOICES}; // slot i = mixer channel i + 1
    VoiceTable m_music{1};
    Channel m_channels[EFFECT_VOICES + 1];
    std::unordered_map<const AudioClip*, CachedChunk> m_chunks;
    float m_master = 1.0f;
};
} // namespace Engine
