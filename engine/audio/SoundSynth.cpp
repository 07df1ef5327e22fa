#include "engine/audio/SoundSynth.h"

#include "engine/core/DataReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Engine
{
namespace
{
using AssetData::Index;
using AssetData::Reader;

constexpr const char* WAVES[] = {"sine", "square", "triangle", "saw", "noise"};
enum Wave
{
    SINE,
    SQUARE,
    TRIANGLE,
    SAW,
    NOISE
};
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
            if (x < attack + decay) return 1.0 - (1.0 - sustain) * (x - attack) / decay;
            return sustain;
        };
        if (t < 0) return 0.0;
        if (t < length) return held(t);
        if (release <= 0 || t >= length + release) return 0.0;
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
    int wave = SINE;
    double gain = 1.0, duty = 0.5;
    double lowpass = 0, highpass = 0; // [Hz] cut-offs of one-pole filters; 0 = off
    Envelope env;
    std::vector<Note> notes;
};

// xorshift32: the same noise on every machine.
struct Noise
{
    uint32_t state;
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

double Oscillator(int wave, double phase, double duty, Noise& noise)
{
    const double p = phase - std::floor(phase); // [0, 1)
    switch (wave)
    {
    case SINE:
        return std::sin(TWO_PI * p);
    case SQUARE:
        return p < duty ? 1.0 : -1.0;
    case TRIANGLE:
        return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    case SAW:
        return 2.0 * p - 1.0;
    default:
        return noise.Next();
    }
}

double MidiToHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

void RenderLayer(const Layer& layer, int rate, uint32_t seed, std::vector<float>& mix, bool wrap)
{
    Noise noise{seed ? seed : 0x9E3779B9u};
    const double lpA = layer.lowpass > 0 ? 1.0 - std::exp(-TWO_PI * layer.lowpass / rate) : 1.0;
    const double hpA = layer.highpass > 0 ? 1.0 - std::exp(-TWO_PI * layer.highpass / rate) : 0.0;
    const size_t total = mix.size();
    for (const Note& note : layer.notes)
    {
        const double ring = note.length + layer.env.release; // [s]
        const int64_t first = static_cast<int64_t>(std::llround(note.start * rate));
        const int64_t count = static_cast<int64_t>(std::ceil(ring * rate));
        double phase = 0.0, low = 0.0, lowForHigh = 0.0;
        const double ratio = note.from > 0 && note.to > 0 ? note.to / note.from : 1.0;
        for (int64_t i = 0; i < count; ++i)
        {
            int64_t at = first + i;
            if (at >= static_cast<int64_t>(total))
            {
                if (!wrap || total == 0) break;
                at %= static_cast<int64_t>(total);
            }
            const double t = static_cast<double>(i) / rate;
            double freq = note.from;
            if (ratio != 1.0) freq *= std::pow(ratio, note.length > 0 ? std::min(t / note.length, 1.0) : 0.0);
            double x = Oscillator(layer.wave, phase, layer.duty, noise);
            phase += freq / rate;
            low += lpA * (x - low);
            x = low;
            if (hpA > 0)
            {
                lowForHigh += hpA * (x - lowForHigh);
                x -= lowForHigh;
            }
            mix[static_cast<size_t>(at)] += static_cast<float>(x * layer.gain * layer.env.At(t, note.length));
        }
    }
}

double Pitch(const Reader& r, const nlohmann::json& j, const std::string& where)
{
    if (j.is_number()) return MidiToHz(j.get<double>());
    const std::string name = r.String(j, where);
    const int n = SoundSynth::NoteNumber(name);
    if (n < 0) r.Fail(where, "\"" + name + "\" is not a note (MIDI number or a name like \"C4\", \"F#3\")");
    return MidiToHz(n);
}
} // namespace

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
    const Reader r(sourceName);
    try
    {
        r.Object(j, "$");
        r.OnlyKeys(j, "$", {"name", "sampleRate", "gain", "seed", "tempo", "length", "wrap", "layers"});
        const int rate = r.Integer(j, "sampleRate", "$", 22050);
        if (rate < 8000 || rate > 48000) r.Fail("$.sampleRate", "must be between 8000 and 48000 Hz");
        const double gain = r.Number(j, "gain", "$", 1.0f);
        if (gain < 0) r.Fail("$.gain", "must not be negative");
        const uint32_t seed = static_cast<uint32_t>(r.Integer(j, "seed", "$", 1));
        const double tempo = r.Number(j, "tempo", "$", 0.0f);
        if (tempo < 0) r.Fail("$.tempo", "must not be negative");
        const double beat = tempo > 0 ? 60.0 / tempo : 1.0; // [s] per time unit of the data
        const bool wrap = r.Bool(j, "wrap", "$", false);
        if (!j.contains("layers")) r.Fail("$", "missing \"layers\"");
        const auto& layersJson = r.Array(j["layers"], "$.layers");
        if (layersJson.empty()) r.Fail("$.layers", "a sound needs at least one layer");

        std::vector<Layer> layers;
        double end = 0.0; // [s] where the last note stops ringing
        for (size_t li = 0; li < layersJson.size(); ++li)
        {
            const std::string at = Index("$.layers", li);
            const auto& lj = r.Object(layersJson[li], at);
            r.OnlyKeys(lj, at,
                       {"wave", "start", "length", "gain", "frequency", "notes", "attack", "decay", "sustain",
                        "release", "lowpass", "highpass", "duty"});
            Layer layer;
            if (!lj.contains("wave")) r.Fail(at, "missing \"wave\"");
            layer.wave = r.Choice(lj["wave"], at + ".wave", WAVES);
            layer.gain = r.Number(lj, "gain", at, 1.0f);
            layer.duty = std::clamp(static_cast<double>(r.Number(lj, "duty", at, 0.5f)), 0.01, 0.99);
            layer.env.attack = r.Number(lj, "attack", at, 0.005f);
            layer.env.decay = r.Number(lj, "decay", at, 0.0f);
            layer.env.sustain = r.Number(lj, "sustain", at, lj.contains("decay") ? 0.0f : 1.0f);
            layer.env.release = r.Number(lj, "release", at, 0.02f);
            layer.lowpass = r.Number(lj, "lowpass", at, 0.0f);
            layer.highpass = r.Number(lj, "highpass", at, 0.0f);
            for (const char* key : {"attack", "decay", "release", "lowpass", "highpass"})
                if (lj.contains(key) && lj[key].get<double>() < 0)
                    r.Fail(at + "." + key, "must not be negative");
            if (layer.env.sustain < 0 || layer.env.sustain > 1) r.Fail(at + ".sustain", "must lie in [0, 1]");
            if (layer.lowpass * 2 > rate || layer.highpass * 2 > rate)
                r.Fail(at, "filter cut-off above half the sample rate");

            if (lj.contains("notes"))
            {
                if (lj.contains("frequency")) r.Fail(at, "a layer has notes or a frequency, not both");
                const auto& notes = r.Array(lj["notes"], at + ".notes");
                for (size_t ni = 0; ni < notes.size(); ++ni)
                {
                    const std::string nat = Index(at + ".notes", ni);
                    const auto& nj = notes[ni];
                    if (!nj.is_array() || nj.size() != 3) r.Fail(nat, "expected [start, length, pitch]");
                    Note n;
                    n.start = r.Number(nj[0], nat + "[0]") * beat;
                    n.length = r.Number(nj[1], nat + "[1]") * beat;
                    n.from = n.to = Pitch(r, nj[2], nat + "[2]");
                    if (n.start < 0 || n.length <= 0)
                        r.Fail(nat, "start must not be negative and length must be positive");
                    layer.notes.push_back(n);
                }
            }
            else
            {
                Note n;
                n.start = r.Number(lj, "start", at, 0.0f) * beat;
                if (!lj.contains("length")) r.Fail(at, "missing \"length\"");
                n.length = r.Number(lj["length"], at + ".length") * beat;
                if (n.start < 0 || n.length <= 0)
                    r.Fail(at, "start must not be negative and length must be positive");
                if (lj.contains("frequency"))
                {
                    const auto& f = lj["frequency"];
                    if (f.is_array())
                    {
                        if (f.size() != 2) r.Fail(at + ".frequency", "expected [from, to] in Hz");
                        n.from = r.Number(f[0], at + ".frequency[0]");
                        n.to = r.Number(f[1], at + ".frequency[1]");
                    }
                    else
                        n.from = n.to = r.Number(f, at + ".frequency");
                    if (n.from <= 0 || n.to <= 0 || n.from * 2 > rate || n.to * 2 > rate)
                        r.Fail(at + ".frequency", "must lie between 0 and half the sample rate");
                }
                else if (layer.wave != NOISE)
                    r.Fail(at, "missing \"frequency\"");
                layer.notes.push_back(n);
            }
            for (const Note& n : layer.notes)
                end = std::max(end, n.start + n.length + layer.env.release);
            layers.push_back(std::move(layer));
        }

        double length = end;
        if (j.contains("length"))
        {
            length = r.Number(j["length"], "$.length") * beat;
            if (length <= 0) r.Fail("$.length", "must be positive");
        }
        if (length > MAX_LENGTH)
            r.Fail("$", "longer than " + std::to_string(static_cast<int>(MAX_LENGTH)) + " s");
        std::vector<float> mix(static_cast<size_t>(std::ceil(length * rate)), 0.0f);
        for (size_t li = 0; li < layers.size(); ++li)
            RenderLayer(layers[li], rate, seed * 2654435761u + static_cast<uint32_t>(li), mix, wrap);

        float peak = 0.0f;
        for (float& s : mix)
        {
            s *= static_cast<float>(gain);
            peak = std::max(peak, std::fabs(s));
        }
        const float scale = peak > LIMIT ? LIMIT / peak : 1.0f;
        std::vector<int16_t> samples(mix.size());
        for (size_t i = 0; i < mix.size(); ++i)
            samples[i] = static_cast<int16_t>(std::lround(mix[i] * scale * 32767.0f));
        return AudioClip::FromPcm(r.String(j, "name", "$", sourceName), rate, 1, std::move(samples));
    }
    catch (const AssetData::Failure& f)
    {
        error = f.what();
        return nullptr;
    }
}
} // namespace Engine
