// Damaged clips, controllers and sounds on disk: each load fails with one message that names the
// file and the JSON path of what is wrong (nothing after the first problem piles up behind it).
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "tests/support/TempAssets.h"

#include <gtest/gtest.h>

using namespace Engine;

// Writes one damaged asset at a time into a temporary folder, loads it with the loader for its
// kind and compares the error with the expected text. The table drives everything: a case's path
// decides where the file goes, which loader reads it and how the message begins. Comparing whole
// strings also catches a second message added after the first.
TEST(DataAssetErrors, DamagedClipsControllersAndSoundsNameFileAndPath)
{
    // These are the three folders the case paths use; a case for another kind of asset needs its
    // folder added here.
    TestSupport::TempAssets assets({"animation/clips", "animation/controllers", "audio/sfx"});
    struct Case
    {
        const char* path;
        const char* text;
        const char* expected; // the whole message
    };
    // Some values are well-formed JSON that the target type cannot hold: 1e39 is above the largest
    // float, about 3.4e38, and the seed 3000000000 would fit an unsigned 32-bit number but is
    // refused. The inline controller case shows that a clip nested in a state reports its path
    // from the controller's root.
    const Case cases[] = {
        {"animation/clips/far.json", R"({"tracks": [{"path": "A", "position": [[0, [0, 1e39, 0]]]}]})",
         "animation/clips/far.json: $.tracks[0].position[0][1]: number out of range at index 1"},
        {"animation/clips/numbered.json",
         R"({"tracks": [{"path": "A", "rotation": [[0, [0, 0, 0]]], "interpolation": 2}]})",
         "animation/clips/numbered.json: $.tracks[0].interpolation: expected one of: Linear, Smooth, Step"},
        {"animation/clips/list.json", "[1, 2]",
         "animation/clips/list.json: an animation clip must be a JSON object"},
        {"animation/controllers/inline.json",
         R"({"layers": [{"name": "L", "states": [{"name": "A", "clip": {"tracks": [{"path": "A"}]}}]}]})",
         "animation/controllers/inline.json: $.layers[0].states[0].clip.tracks[0]: a track needs position, "
         "rotation or scale keys"},
        {"animation/controllers/blend.json",
         R"({"layers": [{"name": "L", "states": [{"name": "A", "blend": {"parameter": "speed", "motions": [
              {"threshold": 0, "clip": {"tracks": [{"path": "", "scale": [[0, [1, 1, 1]]]}]}}]}}]}]})",
         "animation/controllers/blend.json: $.layers[0].states[0].blend.parameter: no parameter named "
         "\"speed\""},
        {"animation/controllers/mode.json",
         R"({"parameters": [{"name": "b", "type": "Bool"}], "layers": [{"name": "L", "states": [{"name": "A",
              "transitions": [{"to": "A", "conditions": [{"parameter": "b", "mode": "Iff"}]}]}]}]})",
         "animation/controllers/mode.json: $.layers[0].states[0].transitions[0].conditions[0].mode: unknown "
         "value \"Iff\" (one of: If, IfNot, Greater, Less, Equals, NotEqual)"},
        {"audio/sfx/notes.json", R"({"layers": [{"wave": "sine", "notes": [[0, 1, "C4"], [0.5, -1, 60]]}]})",
         "audio/sfx/notes.json: $.layers[0].notes[1]: start must not be negative and length must be "
         "positive"},
        {"audio/sfx/seed.json", R"({"seed": 3000000000, "layers": [{"wave": "noise", "length": 1}]})",
         "audio/sfx/seed.json: $.seed: number out of range"},
        {"audio/sfx/sweep.json", R"({"layers": [{"wave": "saw", "length": 1, "frequency": [100, "high"]}]})",
         "audio/sfx/sweep.json: $.layers[0].frequency[1]: expected a number"},
    };
    for (const Case& k : cases)
    {
        assets.Write(k.path, k.text);
        const std::string path = k.path;
        // A fresh string for each case keeps one file's message out of the next comparison.
        std::string error;
        bool loaded = false;
        // The folder prefix picks the loader, and anything that is neither a clip nor a controller
        // goes to the audio loader. A new kind of asset therefore needs its own branch before the
        // last one.
        if (path.starts_with("animation/clips/"))
            loaded = AnimationClip::LoadAsset(path, error) != nullptr;
        else if (path.starts_with("animation/controllers/"))
            loaded = AnimatorController::LoadAsset(path, error) != nullptr;
        else
            loaded = AudioClip::LoadAsset(path, error) != nullptr;
        EXPECT_FALSE(loaded) << path;
        EXPECT_EQ(error, k.expected) << path;
    }
}
