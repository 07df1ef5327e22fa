// SoundTable: the sound ids of the game and what each plays (clip and volume). An asset
// (assets/audio/sounds.json) that the audio manager reads once at creation.
#pragma once

#include "engine/audio/AudioClip.h"
#include "engine/core/Fields.h"

#include <memory>
#include <string>
#include <vector>

namespace Helpers
{

struct SoundData
{
    std::string m_ID;
    Engine::AssetRef<Engine::AudioClip> m_clip;
    float m_volume = 1.0f; // [0, 1]

    void Fields(Engine::FieldVisitor& f)
    {
        f("m_ID", m_ID);
        f("m_clip", m_clip);
        f("m_volume", m_volume);
    }
};

class SoundTable
{
public:
    static constexpr const char* DEFAULT_ASSET_PATH = "audio/sounds.json";

    // Fails (error naming the file and JSON path) on a malformed table. Rows with an empty or
    // repeated id, no clip, a clip that does not load or a volume outside 0 to 1 are listed in
    // m_problems; the audio manager skips them and keeps the rest.
    static std::shared_ptr<SoundTable> LoadAsset(const std::string& path, std::string& error);

    std::vector<SoundData> m_dataArray;
    std::vector<std::string> m_problems; // found at load; not a field

    void Fields(Engine::FieldVisitor& f) { f("m_dataArray", m_dataArray); }
};

} // namespace Helpers
