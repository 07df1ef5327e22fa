// Audio clips: WAV and OGG decoding (and damaged files), and the synthesised sound set.
#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace Engine;
using nlohmann::json;

namespace
{
// A WAV file: `format` 1 = PCM, 3 = float; `data` the raw sample bytes.
std::vector<unsigned char> Wav(int format, int channels, int rate, int bits,
                               const std::vector<unsigned char>& data)
{
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's tag and size. Tests that damage a file count on these offsets.
    std::vector<unsigned char> b;
    // Appends the low n bytes of v, lowest byte first, as RIFF stores its numbers: put(8000, 4)
    // adds 0x40 0x1F 0x00 0x00.
    auto put = [&](uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    // Copies exactly four characters and no terminating zero, which is why "fmt " carries its
    // trailing space.
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size counts what follows this field: 4 bytes of WAVE, 24 of fmt chunk and 8 of data
    // header make 36, plus the samples.
    put(static_cast<uint32_t>(36 + data.size()), 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(static_cast<uint32_t>(format), 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<uint32_t>(channels * bits / 8), 2);
    put(static_cast<uint32_t>(bits), 2);
    tag("data");
    put(static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// GCC 12 at -O2 reports a write past the end inside std::vector::insert here, after the
// vector has grown (a known false alarm of its library headers, GCC bug 107852); the code is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
std::vector<unsigned char> FloatBytes(std::initializer_list<float> values)
{
    std::vector<unsigned char> out;
    for (float f : values)
    {
        unsigned char raw[4];
        // memcpy takes the float's bytes in the host's own order, which is the order a WAV file
        // needs on a little-endian machine.
        std::memcpy(raw, &f, 4);
        out.insert(out.end(), raw, raw + 4);
    }
    return out;
}

#pragma GCC diagnostic pop
std::vector<unsigned char> ReadFile(const std::string& path)
{
    // A file that can't be opened gives an empty vector rather than an error, because the stream
    // iterator is at its end from the start.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Upward zero crossings per second: the pitch of a clean tone [Hz].
double Pitch(const AudioClip& clip)
{
    // Meant for mono clips, since stereo samples are interleaved. A count that is off by one
    // shifts the result by 1 / length, which is 2 Hz for a clip of half a second; the tolerances
    // of the callers allow for that.
    int crossings = 0;
    const auto& s = clip.Samples();
    for (size_t i = 1; i < s.size(); ++i)
        crossings += s[i - 1] < 0 && s[i] >= 0;
    return crossings / clip.Length();
}
} // namespace

TEST(AudioClipDecode, WavEncodingsBecomeTheSame16BitSamples)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> file;
        int channels;
        std::vector<int16_t> expected;
    };
    // 8-bit samples are unsigned around 0x80, so 0xC0 becomes (0xC0 - 0x80) * 256 = 0x4000. The
    // wider integers keep their top 16 bits: the 24-bit value 0x4000FF loses its low byte and
    // gives 0x4000. Floats fit a scale of 32767 with rounding: 0.5 gives 16383.5 and so 16384,
    // -1.0 gives -32767, and 2.0 is held at 32767.
    const Case cases[] = {
        {"8-bit", Wav(1, 1, 8000, 8, {0x80, 0xC0, 0x00}), 1, {0, 0x4000, -0x8000}},
        {"16-bit", Wav(1, 1, 8000, 16, {0x00, 0x40, 0x00, 0xC0}), 1, {0x4000, -0x4000}},
        {"24-bit", Wav(1, 1, 8000, 24, {0xFF, 0x00, 0x40, 0x00, 0x00, 0x80}), 1, {0x4000, -0x8000}},
        {"32-bit", Wav(1, 1, 8000, 32, {0, 0, 0x00, 0x40, 0, 0, 0x00, 0xC0}), 1, {0x4000, -0x4000}},
        {"float", Wav(3, 1, 8000, 32, FloatBytes({0.5f, -1.0f, 2.0f})), 1, {16384, -32767, 32767}},
        {"stereo", Wav(1, 2, 8000, 16, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00}), 2, {1, 2, 3, 4}},
    };
    for (const Case& k : cases)
    {
        std::string error;
        auto clip = AudioClip::Decode(k.file, k.name, error);
        // Ends the test on a failed decode, before the lines below would dereference an empty
        // clip.
        ASSERT_TRUE(clip) << k.name << ": " << error;
        EXPECT_EQ(clip->Channels(), k.channels) << k.name;
        EXPECT_EQ(clip->Frequency(), 8000) << k.name;
        EXPECT_EQ(clip->Samples(), k.expected) << k.name;
    }
}

TEST(AudioClipDecode, EncodedWavReadsBackUnchanged)
{
    // The ramp runs from -16000 to 999 * 37 - 16000 = 20963, so no value overflows 16 bits and
    // each sample differs from its neighbours; a swapped or dropped sample would show.
    std::vector<int16_t> samples;
    for (int i = 0; i < 1000; ++i)
        samples.push_back(static_cast<int16_t>(i * 37 - 16000));
    auto clip = AudioClip::FromPcm("ramp", 22050, 2, samples);
    std::string error;
    auto back = AudioClip::Decode(clip->EncodeWav(), "ramp.wav", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->Samples(), samples);
    EXPECT_EQ(back->Channels(), 2);
    EXPECT_EQ(back->Frequency(), 22050);
    // Length counts frames, not samples: 1000 interleaved stereo samples are 500 frames.
    EXPECT_DOUBLE_EQ(back->Length(), 500.0 / 22050.0);
}

TEST(AudioClipDecode, DamagedFilesAreRefusedWithAReason)
{
    std::vector<unsigned char> good = Wav(1, 1, 8000, 16, {0, 0, 1, 0});
    // The first 36 bytes end right after the fmt chunk. The RIFF size still gives the old length,
    // yet the error has to be about the absent data chunk.
    std::vector<unsigned char> noData(good.begin(), good.begin() + 36);
    std::vector<unsigned char> hugeFmt = good;
    // Byte 16 is the lowest byte of the fmt size, so 16 becomes 255 in a file of 48 bytes.
    hugeFmt[16] = 0xFF; // fmt chunk size larger than the file
    std::vector<unsigned char> ogg = ReadFile(TOLLBROOK_SOURCE_DIR "/tests/engine/audio/fixtures/tone.ogg");
    ASSERT_FALSE(ogg.empty());
    // Sixty bytes reach past the first Ogg page into the second, which is the page the expected
    // message names.
    std::vector<unsigned char> cutOgg(ogg.begin(), ogg.begin() + 60);
    struct Case
    {
        const char* what;
        std::vector<unsigned char> file;
        const char* expected;
    };
    // All cases are decoded under the name bad.wav, the Ogg one too, so the container has to be
    // recognised from the bytes and not from the extension. The text case is 12 bytes long, as
    // much as a RIFF header, and so fails on its tags rather than on its length.
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF WAVE file"},
        {"no data chunk", noData, "no data chunk"},
        {"fmt too big", hugeFmt, "broken fmt chunk"},
        {"ADPCM", Wav(2, 1, 8000, 4, {0, 0}), "unsupported WAV encoding (format 2, 4 bits)"},
        {"5.1", Wav(1, 6, 8000, 16, std::vector<unsigned char>(24)), "6 channels (mono or stereo only)"},
        {"rate 0", Wav(1, 1, 0, 16, {0, 0}), "sample rate 0 Hz is out of range"},
        {"cut ogg", cutOgg, "damaged Ogg file (page 2 is cut or broken)"},
    };
    for (const Case& k : cases)
    {
        std::string error;
        EXPECT_FALSE(AudioClip::Decode(k.file, "bad.wav", error)) << k.what;
        EXPECT_NE(error.find(k.expected), std::string::npos) << k.what << ": " << error;
        // rfind with position 0 can match only at the very start, so a result of 0 means the
        // message begins with the file name.
        EXPECT_EQ(error.rfind("bad.wav: ", 0), 0u) << k.what << ": the message names the file";
    }
}

// Any cut of a sound file, and any flipped byte of an Ogg file, is refused with the file named or
// decodes to a clip; nothing reaches the Vorbis decoder that its checksums don't vouch for.
TEST(AudioClipDecode, CutOrCorruptedFilesNeverCrashTheDecoders)
{
    const std::vector<unsigned char> ogg =
        ReadFile(TOLLBROOK_SOURCE_DIR "/tests/engine/audio/fixtures/tone.ogg");
    ASSERT_FALSE(ogg.empty());
    std::string error;
    // The intact file has to decode first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(AudioClip::Decode(ogg, "tone.ogg", error)) << error;
    const std::vector<unsigned char> wav = Wav(1, 2, 8000, 16, std::vector<unsigned char>(400, 7));
    for (const auto* file : {&ogg, &wav})
    {
        // The WAV file is cut at each byte, the Ogg file at every 97th to keep the run short. A
        // cut of 0 is the empty file.
        for (size_t cut = 0; cut < file->size(); cut += file == &wav ? 1 : 97)
        {
            error.clear();
            // A shortened file may still decode, for instance a WAV cut inside its samples, so
            // only the message of a refusal is checked.
            if (!AudioClip::Decode({file->begin(), file->begin() + static_cast<std::ptrdiff_t>(cut)}, "cut",
                                   error))
            {
                EXPECT_EQ(error.rfind("cut: ", 0), 0u) << cut << ": " << error;
            }
        }
    }
    for (size_t at = 0; at < ogg.size(); at += 211)
    {
        std::vector<unsigned char> flipped = ogg;
        // XOR with a non-zero mask always changes the byte. Unlike a cut, a flip has to be refused
        // at each position tried, because an Ogg page checksum covers both the page's header and
        // its body.
        flipped[at] ^= 0x5A;
        error.clear();
        EXPECT_FALSE(AudioClip::Decode(flipped, "flipped.ogg", error)) << at;
        EXPECT_NE(error.find("flipped.ogg: "), std::string::npos) << at << ": " << error;
    }
}

TEST(AudioClipDecode, OggVorbisDecodesToItsToneAndLength)
{
    std::string error;
    auto clip = AudioClip::Decode(ReadFile(TOLLBROOK_SOURCE_DIR "/tests/engine/audio/fixtures/tone.ogg"),
                                  "tone.ogg", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 22050);
    EXPECT_NEAR(clip->Length(), 0.5, 0.001);
    // Half a second of 440 Hz holds 220 cycles, so a tolerance of 5 Hz forgives a count that is
    // off by two.
    EXPECT_NEAR(Pitch(*clip), 440.0, 5.0);
}

// ---- synthesised sounds ----

TEST(SoundSynth, NoteNamesMapToMidiNumbers)
{
    // The number is 12 * (octave + 1) plus the semitone above C: A4 is 12 * 5 + 9 = 69 and Bb2 is
    // 12 * 3 + 10 = 46. C-1 and G9 are the ends of the MIDI range, 0 and 127. An unknown letter, a
    // missing octave or trailing text gives -1.
    const std::pair<const char*, int> cases[] = {{"A4", 69}, {"C4", 60},  {"F#3", 54}, {"Bb2", 46},
                                                 {"C-1", 0}, {"G9", 127}, {"H2", -1},  {"C", -1},
                                                 {"A#", -1}, {"E4x", -1}};
    for (const auto& [name, note] : cases)
        EXPECT_EQ(SoundSynth::NoteNumber(name), note) << name;
}

TEST(SoundSynth, ToneHasItsPitchLengthAndNeverClips)
{
    // nlohmann::json makes an object of a brace list whose items are all pairs led by a string,
    // and an array of other lists; the extra braces make layers an array of one object. At 22050
    // Hz a 441 Hz tone has exactly 50 samples per cycle.
    const json d = {{"sampleRate", 22050},
                    {"gain", 4.0},
                    {"layers", {{{"wave", "sine"}, {"frequency", 441}, {"length", 0.5}, {"release", 0}}}}};
    std::string error;
    auto clip = SoundSynth::Render(d, "tone.json", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_NEAR(clip->Length(), 0.5, 1e-3);
    EXPECT_NEAR(Pitch(*clip), 441.0, 3.0);
    int16_t peak = 0;
    for (int16_t s : clip->Samples())
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(s)));
    EXPECT_LT(peak, 32767) << "a gain of 4 is limited, not clipped";
    // Together with the upper bound this pins the limiter: the peak stays below full scale but
    // isn't turned down much further than needed.
    EXPECT_GT(peak, 30000);
}

TEST(SoundSynth, WrapFoldsTheTailOntoTheStart)
{
    // A note that starts 0.1 s before the end and rings for 0.3 s: with wrap its tail sounds at
    // the start of the loop; without it the start is silent.
    json d = {{"sampleRate", 8000},
              {"length", 1.0},
              {"layers", {{{"wave", "square"}, {"notes", {{0.9, 0.3, "A4"}}}, {"release", 0}}}}};
    std::string error;
    auto cut = SoundSynth::Render(d, "cut.json", error);
    // Both renders use the same description apart from this flag, so any difference between them
    // comes from wrapping.
    d["wrap"] = true;
    auto wrapped = SoundSynth::Render(d, "wrap.json", error);
    ASSERT_TRUE(cut && wrapped) << error;
    // Mean absolute sample value over the range from (included) to to (excluded), which must not
    // be empty.
    auto loudness = [](const AudioClip& c, int from, int to)
    {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += std::abs(c.Samples()[static_cast<size_t>(i)]);
        return sum / (to - from);
    };
    // Wrapping must not lengthen the clip: 1.0 s at 8000 Hz stays 8000 frames, although the note
    // rings on until 1.2 s.
    EXPECT_EQ(wrapped->Frames(), 8000);
    EXPECT_EQ(loudness(*cut, 0, 1000), 0.0);
    // The 0.2 s past the end fold onto frames 0 to 1600, so the first 1000 frames lie wholly
    // inside the tail.
    EXPECT_GT(loudness(*wrapped, 0, 1000), 1000.0);
    // The note starts at frame 7200, so the last 600 frames are inside it in both renders and
    // beyond the folded tail; they have to sound the same.
    EXPECT_NEAR(loudness(*wrapped, 8000 - 600, 8000), loudness(*cut, 8000 - 600, 8000), 1.0);
}

TEST(SoundSynth, BrokenDescriptionsNameTheJsonPath)
{
    struct Case
    {
        json d;
        const char* expected;
    };
    // The expected text is searched for within the message, so a case may leave out the leading
    // file name. Indices in the path count from 0: notes[0][2] is the pitch of the first note.
    const Case cases[] = {
        {{{"layers", json::array()}}, "s.json: $.layers: a sound needs at least one layer"},
        {{{"layers", {{{"wave", "sinus"}, {"length", 1}}}}},
         "s.json: $.layers[0].wave: unknown value \"sinus\" (one of: sine, square, triangle, saw, noise)"},
        {{{"layers", {{{"wave", "sine"}, {"length", 1}}}}}, "s.json: $.layers[0]: missing \"frequency\""},
        {{{"layers", {{{"wave", "sine"}, {"length", 1}, {"frequency", 20000}}}}},
         "$.layers[0].frequency: must lie between 0 and half the sample rate"},
        {{{"layers", {{{"wave", "sine"}, {"notes", {{0, 1, "Q4"}}}}}}},
         "$.layers[0].notes[0][2]: \"Q4\" is not a note"},
        {{{"layers", {{{"wave", "sine"}, {"notes", {{0, 1}}}}}}},
         "$.layers[0].notes[0]: expected [start, length, pitch]"},
        {{{"layers", {{{"wave", "noise"}, {"length", 1}, {"sustain", 2}}}}},
         "$.layers[0].sustain: must lie in [0, 1]"},
        {{{"layers", {{{"wave", "noise"}, {"length", 100}}}}}, "s.json: $: longer than 60 s"},
        {{{"sampleRate", 1000}, {"layers", {{{"wave", "noise"}, {"length", 1}}}}},
         "$.sampleRate: must be between 8000 and 48000 Hz"},
        {{{"layers", {{{"wave", "noise"}, {"length", 1}, {"volume", 1}}}}},
         "$.layers[0].volume: unknown field"},
    };
    for (const Case& k : cases)
    {
        std::string error;
        EXPECT_FALSE(SoundSynth::Render(k.d, "s.json", error)) << k.d;
        EXPECT_NE(error.find(k.expected), std::string::npos) << error;
    }
}

TEST(SoundSynth, ShippedSoundsRenderAudiblyAndAlike)
{
    namespace fs = std::filesystem;
    const char* const required[] = {"chop", "break",    "pickup", "pay", "build",
                                    "hit",  "footstep", "click",  "win", "lose"};
    for (const char* name : required)
        EXPECT_TRUE(Assets::Exists(std::string("audio/sfx/") + name + ".json")) << name;
    int files = 0;
    // Each entry of the two folders has to load as a sound, so a stray file or a subfolder there
    // fails the test.
    for (const char* folder : {"audio/sfx", "audio/music"})
        for (const auto& entry : fs::directory_iterator(fs::path(Assets::Root()) / folder))
        {
            const std::string path = std::string(folder) + "/" + entry.path().filename().string();
            std::string error;
            auto a = AudioClip::LoadAsset(path, error);
            auto b = AudioClip::LoadAsset(path, error);
            ASSERT_TRUE(a && b) << error;
            EXPECT_EQ(a->Samples(), b->Samples()) << path << " renders the same each time";
            EXPECT_GT(a->Length(), 0.01) << path;
            // Music may last up to a minute, an effect up to three seconds. The choice looks for
            // "music" anywhere in the path.
            EXPECT_LT(a->Length(), path.find("music") != std::string::npos ? 60.0 : 3.0) << path;
            int peak = 0;
            // Widened to int first, because the absolute value of -32768 doesn't fit in 16 bits.
            for (int16_t s : a->Samples())
                peak = std::max(peak, std::abs(static_cast<int>(s)));
            EXPECT_GT(peak, 3000) << path << " is audible";
            ++files;
        }
    // The ten required effects and the music loop loaded below make eleven.
    EXPECT_GE(files, 11);
    std::string error;
    auto music = AudioClip::LoadAsset("audio/music/loop.json", error);
    ASSERT_TRUE(music) << error;
    EXPECT_NEAR(music->Length(), 32 * 60.0 / 100.0, 1e-3) << "32 beats at 100 bpm";
}

TEST(AudioAssetCheck, AssetsCheckReportsBrokenSoundsButNotTheSoundTable)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("tollbrook-audio-check-" + std::to_string(::getpid()));
    fs::create_directories(root / "audio/sfx");
    fs::create_directories(root / "audio/clips");
    // Each temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before CheckAll reads it.
    std::ofstream(root / "audio/sfx/ok.json") << R"({"layers": [{"wave": "noise", "length": 0.1}]})";
    std::ofstream(root / "audio/sfx/bad.json") << R"({"layers": [{"wave": "noise"}]})";
    // The 12 header bytes pass, and the four left over are too few for a chunk's tag and size, so
    // no fmt chunk is found.
    std::ofstream(root / "audio/clips/bad.wav") << "RIFF....WAVEjunk";
    std::ofstream(root / "audio/sounds.json") << R"({"m_dataArray": []})"; // not a sound description
    const std::vector<std::string> problems = Assets::CheckAll(root.string());
    // Removed before the checks, so the folder is gone whether or not they pass.
    fs::remove_all(root);
    const std::string all = ::testing::PrintToString(problems);
    // The two broken files are the only problems; ok.json and the sound table must add none.
    EXPECT_EQ(problems.size(), 2u) << all;
    // PrintToString escapes quotes inside strings, so the text to find holds a backslash before
    // each quote.
    EXPECT_NE(all.find("audio/sfx/bad.json: $.layers[0]: missing \\\"length\\\""), std::string::npos) << all;
    EXPECT_NE(all.find("audio/clips/bad.wav: no fmt chunk"), std::string::npos) << all;
}
