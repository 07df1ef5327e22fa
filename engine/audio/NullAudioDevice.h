// The device of headless runs and of machines without sound: no output, but every voice keeps
// time on the clock that Advance() drives, so one-shots end and loops wrap exactly as they would
// on a real device, and runs stay deterministic.
#pragma once

#include "engine/audio/internal/VoiceTable.h"
#include "engine/platform/AudioDevice.h"

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class NullAudioDevice final : public AudioDevice
{
public:
    explicit NullAudioDevice(std::string reason = "headless");

    bool IsOpen() const override { return false; }
    std::string Name() const override { return "null (" + m_reason + ")"; }
    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float volume, bool loop,
                 VoiceKind kind) override;
    void Stop(VoiceId voice) override;
    void SetPaused(VoiceId voice, bool paused) override;
    void SetVolume(VoiceId voice, float volume) override;
    VoiceState State(VoiceId voice) const override;
    double Position(VoiceId voice) const override;
    int ActiveVoices() const override;
    void SetMasterVolume(float volume) override { m_master = volume; }
    void StopAll() override;
    void Advance(double seconds) override;

    float MasterVolume() const { return m_master; }
    // The volume a voice would be heard at [0, 1] (its own times the master), 0 when stopped.
    float EffectiveVolume(VoiceId voice) const;
    double Clock() const { return m_clock; } // [s] advanced so far

private:
    struct Voice
    {
        std::shared_ptr<const AudioClip> clip; // kept while the voice runs
        double length = 0.0;                   // [s]
        double position = 0.0;                 // [s]
        bool paused = false;
    };
    bool Locate(VoiceId id, VoiceTable*& table, std::vector<Voice>*& voices, int& slot);
    bool Locate(VoiceId id, const VoiceTable*& table, const std::vector<Voice>*& voices, int& slot) const;

    std::string m_reason;
    VoiceTable m_effects{EFFECT_VOICES};
    VoiceTable m_music{1};
    std::vector<Voice> m_effectVoices = std::vector<Voice>(EFFECT_VOICES);
    std::vector<Voice> m_musicVoice = std::vector<Voice>(1);
    float m_master = 1.0f;
    double m_clock = 0.0;
};
} // namespace Engine
