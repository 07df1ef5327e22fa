/*
 * Reads a JSON description into a Sound made of layers and notes, then mixes it into one float
 * buffer and converts that to 16-bit mono. Reading comes first and reports its mistakes through
 * the JsonFieldReader; rendering starts only if it succeeds, so the render code relies on the
 * ranges checked there. Beats become seconds while reading, and everything after works in seconds
 * and Hz. Each layer gets its own noise generator seeded from the description, which keeps the
 * output repeatable.
 */
#include "engine/audio/SoundSynth.h"

#include "engine/core/JsonFields.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Engine
{
namespace
{
enum class Wave
{
    Sine,
    Square,
    Triangle,
    Saw,
    Noise
};
TOLLBROOK_ENUM(Wave, {"sine", 0}, {"square", 1}, {"triangle", 2}, {"saw", 3}, {"noise", 4})
constexpr double TWO_PI = 6.283185307179586;
constexpr float LIMIT = 0.98f; // peak of the finished mix, below full scale

struct Envelope
{
    double attack = 0.005, decay = 0.0, sustain = 1.0, release = 0.02; // [s], level [0, 1]

    // Level at t [s] from the note start for a note of `length` [s].
    double At(double t, double length) const
    {
        auto held = [&](double x)
        {
            if (x < attack) return attack > 0 ? x / attack : 1.0;
            // Reached only with x at or past the attack, so passing this test means decay is above
            // 0 and the division holds.
            if (x < attack + decay) return 1.0 - (1.0 - sustain) * (x - attack) / decay;
            return sustain;
        };
        if (t < 0) return 0.0;
        if (t < length) return held(t);
        if (release <= 0 || t >= length + release) return 0.0;
        // The release falls from the level reached at the note's end, not from `sustain`, so a
        // short note doesn't jump: with attack 0.1 and length 0.05 it fades from 0.5.
        return held(length) * (1.0 - (t - length) / release);
    }
};

struct Note
{
    double start = 0, length = 0; // [s]
    double from = 440, to = 440;  // [Hz], swept exponentially over the note
};

struct Layer
{
    Wave wave = Wave::Sine;
    double gain = 1.0, duty = 0.5;
    double lowpass = 0, highpass = 0; // [Hz] cut-offs of one-pole filters; 0 = off
    Envelope env;
    std::vector<Note> notes;
};

// xorshift32: the same noise on every machine.
struct Noise
{
    // Must not be 0: the shifts and xors would then yield 0 for good. RenderLayer replaces a zero
    // seed.
    uint32_t state;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// Phase counts cycles, not radians. The triangle starts at -1, crosses 0 at a quarter cycle and
// peaks at 1 halfway. Noise ignores the phase and advances the generator by one step per call.
double Oscillator(Wave wave, double phase, double duty, Noise& noise)
{
    const double p = phase - std::floor(phase); // [0, 1)
    switch (wave)
    {
    case Wave::Sine:
        return std::sin(TWO_PI * p);
    case Wave::Square:
        return p < duty ? 1.0 : -1.0;
    case Wave::Triangle:
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    case Wave::Saw:
        return 2.0 * p - 1.0;
    default:
        return noise.Next();
    }
}

// Note 69 is 440 Hz and twelve notes double it, so 81 gives 880 Hz.
double MidiToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// Adds one layer into `mix`, which is already at its final size. The noise generator runs on from
// note to note, so inserting a note changes the noise of those after it.
void RenderLayer(const Layer& layer, int rate, uint32_t seed, std::vector<float>& mix, bool wrap)
{
    Noise noise{seed ? seed : 0x9E3779B9u};
    // Smoothing factor of a one-pole filter: 1000 Hz at a rate of 22050 gives about 0.25. With the
    // filter off, 1 lets the signal through the low-pass unchanged and 0 skips the high-pass.
    const double lpA = layer.lowpass > 0 ? 1.0 - std::exp(-TWO_PI * layer.lowpass / rate) : 1.0;
    const double hpA = layer.highpass > 0 ? 1.0 - std::exp(-TWO_PI * layer.highpass / rate) : 0.0;
    const size_t total = mix.size();
    for (const Note& note : layer.notes)
    {
        const double ring = note.length + layer.env.release; // [s]
        const int64_t first = static_cast<int64_t>(std::llround(note.start * rate));
        const int64_t count = static_cast<int64_t>(std::ceil(ring * rate));
        // Phase and filter memory start afresh for each note, so nothing leaks from the one
        // before.
        double phase = 0.0, low = 0.0, lowForHigh = 0.0;
        const double ratio = note.from > 0 && note.to > 0 ? note.to / note.from : 1.0;
        for (int64_t i = 0; i < count; ++i)
        {
            int64_t at = first + i;
            if (at >= static_cast<int64_t>(total))
            {
                // Without wrap, whatever rings past the end is cut. With it, position 1010 in a
                // mix of 1000 samples lands on 10; the test for 0 guards the modulo.
                if (!wrap || total == 0) break;
                at %= static_cast<int64_t>(total);
            }
            const double t = static_cast<double>(i) / rate;
            double freq = note.from;
            // Equal times give equal ratios: 900 to 300 Hz passes about 520 Hz halfway. The cap at
            // 1 holds the final pitch through the release.
            if (ratio != 1.0) freq *= std::pow(ratio, note.length > 0 ? std::min(t / note.length, 1.0) : 0.0);
            double x = Oscillator(layer.wave, phase, layer.duty, noise);
            // Adding up the phase step by step keeps the wave continuous while the frequency
            // changes.
            phase += freq / rate;
            low += lpA * (x - low);
            x = low;
            if (hpA > 0)
            {
                // The high-pass is the signal minus its own low-passed copy. It works on the
                // low-pass output, so setting both cut-offs leaves a band.
                lowForHigh += hpA * (x - lowForHigh);
                x -= lowForHigh;
            }
            mix[static_cast<size_t>(at)] += static_cast<float>(x * layer.gain * layer.env.At(t, note.length));
        }
    }
}

struct Sound
{
    std::string name;
    int rate = 22050; // [Hz]
    float gain = 1.0f;
    uint32_t seed = 1;
    bool wrap = false;
    double length = 0.0; // [s]
    std::vector<Layer> layers;
};

// A pitch: a MIDI number or a note name; false (reported) when it is neither.
bool ReadPitch(JsonFieldReader& f, double& hz)
{
    if (f.Current().is_number())
    {
        double note = 0;
        VisitValue(f, note);
        hz = MidiToHz(note);
        return true;
    }
    std::string name;
    // A grown error count is how a failed read shows here; going on would report the same value a
    // second time.
    const size_t before = f.ErrorCount();
    VisitValue(f, name);
    if (f.ErrorCount() != before) return false;
    const int n = SoundSynth::NoteNumber(name);
    if (n < 0)
    {
        f.Fail("\"" + name + "\" is not a note (MIDI number or a name like \"C4\", \"F#3\")");
        return false;
    }
    hz = MidiToHz(n);
    return true;
}

// One of "notes": [start, length, pitch].
void ReadNote(JsonFieldReader& f, double beat, std::vector<Note>& notes)
{
    const nlohmann::json& j = f.Current();
    if (!j.is_array() || j.size() != 3)
    {
        f.Fail("expected [start, length, pitch]");
        return;
    }
    float start = 0, length = 0;
    Note n;
    // The single & reads both elements even if the first fails, so both mistakes are reported.
    bool ok = f.Element(0, start) & f.Element(1, length);
    f.BeginElement(2);
    ok &= ReadPitch(f, n.from);
    f.EndElement();
    if (!ok) return;
    // Equal ends make the ratio in RenderLayer exactly 1: a listed note has a steady pitch.
    n.to = n.from;
    n.start = start * beat;
    n.length = length * beat;
    if (n.start < 0 || n.length <= 0) f.Fail("start must not be negative and length must be positive");
    notes.push_back(n);
}

// A layer's "frequency": a constant [Hz] or a sweep [from, to].
void ReadFrequency(JsonFieldReader& f, int rate, Note& n)
{
    const nlohmann::json& j = f.Current();
    float from = 0, to = 0;
    if (j.is_array())
    {
        if (j.size() != 2)
        {
            f.Fail("expected [from, to] in Hz");
            return;
        }
        if (!(f.Element(0, from) & f.Element(1, to))) return;
    }
    else
    {
        const size_t before = f.ErrorCount();
        VisitValue(f, from);
        if (f.ErrorCount() != before) return;
        to = from;
    }
    n.from = from;
    n.to = to;
    // Half the sample rate is the highest frequency the samples can carry: 11025 Hz at 22050.
    if (n.from <= 0 || n.to <= 0 || n.from * 2 > rate || n.to * 2 > rate)
        f.Fail("must lie between 0 and half the sample rate");
}

void ReadLayer(JsonFieldReader& f, int rate, double beat, Layer& layer)
{
    f.BeginStruct();
    if (!f.Choice("wave", layer.wave)) f.Fail("missing \"wave\"");
    float gain = 1.0f, duty = 0.5f, attack = 0.005f, decay = 0.0f, release = 0.02f, lowpass = 0.0f,
          highpass = 0.0f;
    f("gain", gain);
    f("duty", duty);
    for (auto [name, value] : {std::pair{"attack", &attack},
                               {"decay", &decay},
                               {"release", &release},
                               {"lowpass", &lowpass},
                               {"highpass", &highpass}})
        if (f.Read(name, *value) && *value < 0) f.FailAt(name, "must not be negative");
    // The presence of "decay" counts, not its value: an explicit 0 also makes the default sustain
    // 0.
    float sustain = f.Current().contains("decay") ? 0.0f : 1.0f;
    if (f.Read("sustain", sustain) && (sustain < 0 || sustain > 1)) f.FailAt("sustain", "must lie in [0, 1]");
    layer.gain = gain;
    // Keeps a square wave from becoming a constant level: a duty of 0 turns into 0.01.
    layer.duty = std::clamp(static_cast<double>(duty), 0.01, 0.99);
    layer.env = {attack, decay, sustain, release};
    layer.lowpass = lowpass;
    layer.highpass = highpass;
    if (layer.lowpass * 2 > rate || layer.highpass * 2 > rate)
        f.Fail("filter cut-off above half the sample rate");

    // A layer plays its notes, or one note of its own start, length and frequency.
    const bool hasNotes = f.Current().contains("notes");
    if (hasNotes && f.Current().contains("frequency")) f.Fail("a layer has notes or a frequency, not both");
    Note single;
    float start = 0.0f, length = 0.0f;
    const size_t before = f.ErrorCount();
    f("start", start);
    const bool hasLength = f("length", length);
    // False when start or length was misread, so the range check below doesn't complain about the
    // same field again.
    const bool timesRead = f.ErrorCount() == before;
    single.start = start * beat;
    single.length = length * beat;
    const bool hasFrequency = f.BeginField("frequency");
    if (hasFrequency)
    {
        ReadFrequency(f, rate, single);
        f.EndField();
    }
    if (f.BeginField("notes"))
    {
        const size_t n = f.BeginArray(0);
        for (size_t i = 0; i < n; ++i)
        {
            f.BeginElement(i);
            ReadNote(f, beat, layer.notes);
            f.EndElement();
        }
        f.EndArray();
        f.EndField();
    }
    if (!hasNotes)
    {
        if (!hasLength) f.Fail("missing \"length\"");
        if (hasLength && timesRead && (single.start < 0 || single.length <= 0))
            f.Fail("start must not be negative and length must be positive");
        // Noise may leave the frequency out, since the oscillator doesn't use it; the note then
        // keeps its default of 440.
        if (!hasFrequency && layer.wave != Wave::Noise) f.Fail("missing \"frequency\"");
        layer.notes.push_back(single);
    }
    f.EndStruct();
}

// The sample rate and tempo must be read before the layers, because ReadLayer checks frequencies
// against the rate and scales times by the beat.
void ReadSound(JsonFieldReader& f, Sound& sound)
{
    if (f.Read("sampleRate", sound.rate) && (sound.rate < 8000 || sound.rate > 48000))
        f.FailAt("sampleRate", "must be between 8000 and 48000 Hz");
    if (f.Read("gain", sound.gain) && sound.gain < 0) f.FailAt("gain", "must not be negative");
    int seed = 1; // any whole number; negative ones wrap
    f("seed", seed);
    sound.seed = static_cast<uint32_t>(seed);
    float tempo = 0.0f;
    if (f.Read("tempo", tempo) && tempo < 0) f.FailAt("tempo", "must not be negative");
    // A tempo of 120 makes a beat 0.5 s; with no tempo the data is in seconds.
    const double beat = tempo > 0 ? 60.0 / tempo : 1.0; // [s] per time unit of the data
    f("wrap", sound.wrap);
    f("name", sound.name);

    double end = 0.0; // [s] where the last note stops ringing
    if (!f.BeginField("layers"))
        f.Fail("missing \"layers\"");
    else
    {
        const size_t n = f.BeginArray(0);
        if (n == 0 && f.Current().is_array()) f.Fail("a sound needs at least one layer");
        sound.layers.resize(n);
        for (size_t i = 0; i < n; ++i)
        {
            f.BeginElement(i);
            ReadLayer(f, sound.rate, beat, sound.layers[i]);
            f.EndElement();
            // The release counts: a note at 0.5 s lasting 0.5 s with a release of 0.02 s ends at
            // 1.02 s.
            for (const Note& note : sound.layers[i].notes)
                end = std::max(end, note.start + note.length + sound.layers[i].env.release);
        }
        f.EndArray();
        f.EndField();
    }

    sound.length = end;
    float length = 0.0f;
    // A given length replaces the computed one. If it is shorter, the ringing is cut or, with
    // wrap, folded back to the start.
    if (f.Read("length", length))
    {
        sound.length = length * beat;
        if (sound.length <= 0) f.FailAt("length", "must be positive");
    }
    // Also bounds the mix buffer: 60 s at 48000 Hz is 2,880,000 samples.
    if (sound.length > SoundSynth::MAX_LENGTH)
        f.Fail("longer than " + std::to_string(static_cast<int>(SoundSynth::MAX_LENGTH)) + " s");
}
} // namespace

// Octave -1 starts at 0, so "A4" is (4 + 1) * 12 + 9 = 69. The letter may be in either case but a
// flat must be a small b, and "Cb4" steps below its octave to 59, the same as "B3".
int SoundSynth::NoteNumber(const std::string& name)
{
    static const int SEMITONES[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2) return -1;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int semitone = SEMITONES[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#')
    {
        ++semitone;
        ++i;
    }
    else if (name[i] == 'b')
    {
        --semitone;
        ++i;
    }
    const std::string rest = name.substr(i);
    if (rest.empty() || rest.size() > 2) return -1;
    int octave = 0;
    bool negative = false;
    size_t k = 0;
    if (rest[0] == '-')
    {
        negative = true;
        k = 1;
    }
    if (k >= rest.size()) return -1;
    for (; k < rest.size(); ++k)
    {
        if (!std::isdigit(static_cast<unsigned char>(rest[k]))) return -1;
        octave = octave * 10 + (rest[k] - '0');
    }
    if (negative) octave = -octave;
    const int note = (octave + 1) * 12 + semitone;
    return note >= 0 && note <= 127 ? note : -1;
}

std::shared_ptr<AudioClip> SoundSynth::Render(const nlohmann::json& j, const std::string& sourceName,
                                              std::string& error)
{
    Sound sound;
    sound.name = sourceName;
    if (!ReadJsonFields(
            j, sourceName, "a sound description", [&](JsonFieldReader& f) { ReadSound(f, sound); }, error))
        return nullptr;
    const int rate = sound.rate;
    std::vector<float> mix(static_cast<size_t>(std::ceil(sound.length * rate)), 0.0f);
    // Adding the layer's index gives each layer a different seed, so two noise layers don't play
    // the same samples. The unsigned product may wrap.
    for (size_t li = 0; li < sound.layers.size(); ++li)
        RenderLayer(sound.layers[li], rate, sound.seed * 2654435761u + static_cast<uint32_t>(li), mix,
                    sound.wrap);

    float peak = 0.0f;
    for (float& s : mix)
    {
        s *= sound.gain;
        peak = std::max(peak, std::fabs(s));
    }
    // Only ever turns the mix down: a peak of 1.4 gives a scale of 0.7, while a quieter mix keeps
    // its level. The loudest sample then comes to about 32112, which fits int16.
    const float scale = peak > LIMIT ? LIMIT / peak : 1.0f;
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i)
        samples[i] = static_cast<int16_t>(std::lround(mix[i] * scale * 32767.0f));
    return AudioClip::FromPcm(sound.name, rate, 1, std::move(samples));
}
} // namespace Engine
