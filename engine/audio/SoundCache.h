// Synthesised sounds kept on disk, so a run renders a sound description only the first time it
// meets it. One file per description under <data folder>/cache/sounds/, named by a hash of the
// description's canonical text; the file holds that text too and a checksum of its samples, so a
// changed description never matches an old file and a damaged file is rendered again (and
// rewritten), never played.
#pragma once

#include "engine/audio/AudioClip.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Engine
{
class SoundCache
{
public:
    // The folder of the cache files: <data folder>/cache/sounds.
    static std::string Folder();
    // The file a description is kept in (whether or not it exists yet).
    static std::string FileFor(const nlohmann::json& description);

    // The description's clip: from its cache file when that is whole and made from this very
    // description, else rendered (SoundSynth::Render) and written to the cache. Render errors
    // name the source and the JSON path; a cache that cannot be written only costs the next run
    // a render.
    static std::shared_ptr<AudioClip> Load(const nlohmann::json& description, const std::string& sourceName,
                                           std::string& error);

    // Off: every load renders and nothing is written (benchmarks of the synthesiser).
    static void SetEnabled(bool enabled);
    static bool Enabled();
};
} // namespace Engine
