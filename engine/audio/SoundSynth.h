// Sound effects and music loops synthesised from JSON descriptions at load, so the game has
// sound without recorded files. Same description, same samples: rendering is deterministic.
//
//   { "sampleRate": 22050, "gain": 0.9, "seed": 3, "tempo": 0, "length": 0.3, "wrap": false,
//     "layers": [ { "wave": "noise", "start": 0, "length": 0.12, "gain": 0.7,
//                   "frequency": [900, 300], "attack": 0.002, "decay": 0.1, "sustain": 0,
//                   "release": 0.02, "lowpass": 2000, "highpass": 0, "duty": 0.5 },
//                 { "wave": "square", "notes": [[0, 0.5, "C5"], [0.5, 0.5, 76]] } ] }
//
// Waves: sine, square (with duty), triangle, saw, noise. `frequency` is a constant [Hz] or a
// sweep [from, to] over the layer's length; `notes` are [start, length, pitch] with the pitch a
// MIDI number or a name ("C4", "F#3", "Bb2"), each shaped by the layer's envelope. With a
// `tempo` [beats per minute], starts and lengths of layers, notes and the clip are in beats.
// Envelope times are seconds: linear attack to 1, decay to `sustain` (0 when a decay is given),
// held to the end of the note, then released; a note sounds for its length plus the release, so
// a percussive layer makes its length at least attack + decay. `wrap` folds sound that rings past the end
// back onto the start (for seamless loops). The mix is scaled by `gain` and limited so that it never clips.
#pragma once

#include "engine/audio/AudioClip.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Engine
{
class SoundSynth
{
public:
    static constexpr double MAX_LENGTH = 60.0; // [s]
    // Raise it whenever a description would render to other samples than before: the sound
    // cache on disk is keyed by it.
    static constexpr int VERSION = 1;

    // Errors name the source and the JSON path.
    static std::shared_ptr<AudioClip> Render(const nlohmann::json& description, const std::string& sourceName,
                                             std::string& error);
    // MIDI note number of a name such as "A4" (= 69); -1 when it is not a note name.
    static int NoteNumber(const std::string& name);
};
} // namespace Engine
