// libFuzzer target for the sound loader: any bytes, read as a WAV or Ogg file or as a JSON sound
// description, either become a clip within the clip limits or fail with a reason; never a
// crash, an out-of-bounds read or an unbounded allocation.
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSynth.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
void CheckClip(const std::shared_ptr<Engine::AudioClip>& clip, const std::string& error)
{
    if (!clip)
    {
        if (error.empty()) std::abort(); // a failure must say why
        return;
    }
    if (clip->Channels() < 1 || clip->Channels() > Engine::AudioClip::MAX_CHANNELS) std::abort();
    if (clip->Frequency() < Engine::AudioClip::MIN_RATE || clip->Frequency() > Engine::AudioClip::MAX_RATE)
        std::abort();
    if (clip->Length() > Engine::AudioClip::MAX_LENGTH + 1.0) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<unsigned char> bytes(data, data + size);
    std::string error;
    CheckClip(Engine::AudioClip::Decode(bytes, "fuzz.wav", error), error);

    // The same bytes as a sound description, when they are JSON.
    const nlohmann::json description = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!description.is_discarded())
    {
        error.clear();
        CheckClip(Engine::SoundSynth::Render(description, "fuzz.json", error), error);
    }
    return 0;
}
