// Audio clips: decoded 16-bit PCM in memory, from WAV or OGG files or synthesised at load from
// a JSON sound description (audio/sfx/*.json, audio/music/*.json). Shared assets; the devices
// keep their own converted copies.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class AudioClip
{
public:
    static constexpr int MAX_CHANNELS = 2;
    static constexpr int MIN_RATE = 4000;       // [Hz]
    static constexpr int MAX_RATE = 192000;     // [Hz]
    static constexpr double MAX_LENGTH = 600.0; // [s] longer files are refused, not truncated

    // By extension: .wav, .ogg, or .json (a sound description). Errors name the file.
    static std::shared_ptr<AudioClip> LoadAsset(const std::string& path, std::string& error);
    // Decodes a WAV or OGG file held in memory; `name` is for messages.
    static std::shared_ptr<AudioClip> Decode(const std::vector<unsigned char>& bytes, const std::string& name,
                                             std::string& error);
    // Interleaved samples; `samples.size()` must be a multiple of `channels`.
    static std::shared_ptr<AudioClip> FromPcm(std::string name, int frequency, int channels,
                                              std::vector<int16_t> samples);

    const std::string& Name() const { return m_name; }
    int Frequency() const { return m_frequency; } // [Hz]
    int Channels() const { return m_channels; }   // 1 mono, 2 stereo
    // Sample frames (one sample per channel each).
    int64_t Frames() const { return static_cast<int64_t>(m_samples.size()) / m_channels; }
    double Length() const { return static_cast<double>(Frames()) / m_frequency; } // [s]
    const std::vector<int16_t>& Samples() const { return m_samples; }

    // A canonical 16-bit PCM WAV file of the clip (what the mixer device loads).
    std::vector<unsigned char> EncodeWav() const;

private:
    std::string m_name;
    int m_frequency = 44100;
    int m_channels = 1;
    std::vector<int16_t> m_samples; // interleaved
};
} // namespace Engine
