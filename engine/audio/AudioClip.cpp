/*
 * Decodes WAV and Ogg Vorbis sounds into interleaved 16-bit samples, and writes such samples back
 * out as a WAV file. LoadAsset picks the route by file extension: a .json description goes to
 * SoundCache, while sound files are read whole and passed to Decode, which picks the decoder by
 * the first bytes. Both decoders check channels, rate and length before they allocate samples,
 * then finish in FromPcm, which sets the clip's fields. Failures return nullptr with a message
 * that starts with the sound's name. Validators for the audio folders go through LoadAsset too.
 */
#include "engine/audio/AudioClip.h"

#include "engine/audio/SoundCache.h"
#include "engine/core/Assets.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace Engine
{
namespace
{
// Little-endian whatever the host's byte order: 44 AC 00 00 (hex) gives 44100. The top byte is
// widened to unsigned first, since shifting a promoted int by 24 could run into its sign bit. The
// caller must make sure that four bytes are there.
uint32_t U32(const unsigned char* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t U16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Lowest byte first, the inverse of U32.
void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

// Runs before the sample buffer is sized, so the length limit also bounds the allocation. The rate
// is checked ahead of the division that turns frames into seconds: 88200 frames at 44100 Hz are 2
// s.
bool CheckShape(int channels, int rate, int64_t frames, const std::string& name, std::string& error)
{
    if (channels < 1 || channels > AudioClip::MAX_CHANNELS)
    {
        error = name + ": " + std::to_string(channels) + " channels (mono or stereo only)";
        return false;
    }
    if (rate < AudioClip::MIN_RATE || rate > AudioClip::MAX_RATE)
    {
        error = name + ": sample rate " + std::to_string(rate) + " Hz is out of range";
        return false;
    }
    if (static_cast<double>(frames) / rate > AudioClip::MAX_LENGTH)
    {
        error = name + ": longer than " + std::to_string(static_cast<int>(AudioClip::MAX_LENGTH)) + " s";
        return false;
    }
    return true;
}

// RIFF WAVE with PCM 8/16/24/32-bit or 32-bit float samples (plain or extensible format).
std::shared_ptr<AudioClip> DecodeWav(const std::vector<unsigned char>& b, const std::string& name,
                                     std::string& error)
{
    const size_t n = b.size();
    if (n < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    {
        error = name + ": not a RIFF WAVE file";
        return nullptr;
    }
    int format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t dataAt = 0, dataSize = 0;
    bool haveFmt = false, haveData = false;
    // Walks the chunks, skipping unknown ones. The condition guarantees that the 8-byte chunk
    // header can be read; the size in the RIFF header is not used, so the real buffer length sets
    // the limit. If a chunk kind occurs twice, the later one wins.
    for (size_t at = 12; at + 8 <= n;)
    {
        const uint32_t size = U32(&b[at + 4]);
        const size_t body = at + 8;
        const size_t avail = n - body;
        if (std::memcmp(&b[at], "fmt ", 4) == 0)
        {
            // The fields read below reach up to byte 16 of the chunk, so a shorter or cut one
            // cannot be used.
            if (size < 16 || size > avail)
            {
                error = name + ": broken fmt chunk";
                return nullptr;
            }
            format = U16(&b[body]);
            channels = U16(&b[body + 2]);
            rate = U32(&b[body + 4]);
            bits = U16(&b[body + 14]);
            if (format == 0xFFFE && size >= 40) format = U16(&b[body + 24]); // the sub-format's tag
            haveFmt = true;
        }
        else if (std::memcmp(&b[at], "data", 4) == 0)
        {
            dataAt = body;
            dataSize = std::min<size_t>(size, avail); // a truncated last chunk keeps what is there
            haveData = true;
        }
        // A chunk that claims more than is left must be the last; stepping over it would put `at`
        // beyond the buffer.
        if (size > avail) break;
        // RIFF chunks start at even offsets, so an odd size is followed by one padding byte: a
        // chunk of 5 bytes takes up 6.
        at = body + size + (size & 1u);
    }
    if (!haveFmt || !haveData)
    {
        error = name + (haveFmt ? ": no data chunk" : ": no fmt chunk");
        return nullptr;
    }
    // Tag 1 is integer PCM and tag 3 is floating point. From here on `bits` is 8, 16, 24 or 32, so
    // bytesPerSample is at least 1.
    const bool isFloat = format == 3 && bits == 32;
    if (!(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) && !isFloat)
    {
        error = name + ": unsupported WAV encoding (format " + std::to_string(format) + ", " +
                std::to_string(bits) + " bits); use PCM or 32-bit float";
        return nullptr;
    }
    // Must come before the division by frameBytes below, which would be zero.
    if (channels < 1)
    {
        error = name + ": no channels";
        return nullptr;
    }
    const size_t bytesPerSample = static_cast<size_t>(bits / 8);
    const size_t frameBytes = bytesPerSample * static_cast<size_t>(channels);
    // Whole frames only: 10 bytes of 16-bit stereo hold 2 frames of 4 bytes, and the last 2 bytes
    // are ignored.
    const int64_t frames = static_cast<int64_t>(dataSize / frameBytes);
    // The rate is capped at 2^30 so that a huge unsigned value cannot turn negative in the cast to
    // int; the cast to int further down relies on this check having passed.
    if (!CheckShape(channels, static_cast<int>(std::min<uint32_t>(rate, 1u << 30)), frames, name, error))
        return nullptr;
    std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    const unsigned char* p = b.data() + dataAt;
    for (size_t i = 0; i < samples.size(); ++i, p += bytesPerSample)
    {
        // Every format is brought to 16 bits. 8-bit WAV is unsigned with silence at 128, so 0
        // becomes -32768 and 255 becomes 32512. 24-bit samples are placed in the top three bytes
        // of a 32-bit word, which puts their sign bit in the right place, then shifted down: bytes
        // 00 00 80 (hex) give -32768. 24- and 32-bit samples lose their low bits without rounding.
        int32_t v = 0;
        if (isFloat)
        {
            float f;
            std::memcpy(&f, p, 4);
            // clamp lets NaN through, and lround has no defined result for it, so non-finite
            // samples become silence.
            if (!std::isfinite(f)) f = 0.0f;
            // Scaling by 32767 keeps +1.0 within 16 bits; -1.0 gives -32767.
            v = static_cast<int32_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        }
        else if (bits == 8)
            v = (static_cast<int32_t>(p[0]) - 128) << 8;
        else if (bits == 16)
            v = static_cast<int16_t>(U16(p));
        else if (bits == 24)
            v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) |
                                     (uint32_t(p[2]) << 24)) >>
                16;
        else
            v = static_cast<int32_t>(U32(p)) >> 16;
        samples[i] = static_cast<int16_t>(v);
    }
    return AudioClip::FromPcm(name, static_cast<int>(rate), channels, std::move(samples));
}

// CRC-32 of Ogg pages (polynomial 0x04C11DB7, not reflected, initial value 0).
uint32_t OggCrc(const unsigned char* data, size_t size)
{
    // Built once, on the first call. Entry i is the remainder left by byte i after eight shifts,
    // so the loop below can take a whole byte per step, highest bit first.
    static const auto table = []
    {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i)
        {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
    return crc;
}

// The file must be whole Ogg pages from start to end, each with its checksum right. The Vorbis
// decoder trusts what it reads and can crash on a damaged stream, so a truncated, cut or
// corrupted file stops here with a reason.
bool CheckOggPages(const std::vector<unsigned char>& b, const std::string& name, std::string& error)
{
    size_t at = 0;
    int pages = 0;
    std::vector<unsigned char> page;
    while (at < b.size())
    {
        const size_t left = b.size() - at;
        // 27 bytes is the fixed part of a page header. Byte 4 is the format version, which must be
        // 0, and byte 26 counts the entries of the segment table that follows.
        if (left < 27 || std::memcmp(&b[at], "OggS", 4) != 0 || b[at + 4] != 0)
        {
            error = name + ": damaged Ogg file (page " + std::to_string(pages + 1) + " is cut or broken)";
            return false;
        }
        const size_t segments = b[at + 26];
        if (left < 27 + segments)
        {
            error = name + ": damaged Ogg file (page " + std::to_string(pages + 1) + " is cut short)";
            return false;
        }
        // The body length is the sum of the segment table. Example: two entries of 255 and 10 give
        // a body of 265 and a page of 27 + 2 + 265 = 294 bytes.
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += b[at + 27 + i];
        const size_t size = 27 + segments + body;
        if (left < size)
        {
            error = name + ": damaged Ogg file (page " + std::to_string(pages + 1) + " is cut short)";
            return false;
        }
        // The checksum is defined over the page with its own four bytes set to zero, so the page
        // is copied and the stored value taken out before they are cleared. The input stays
        // unchanged for the decoder.
        page.assign(b.begin() + static_cast<std::ptrdiff_t>(at),
                    b.begin() + static_cast<std::ptrdiff_t>(at + size));
        const uint32_t stored = U32(&page[22]);
        std::memset(&page[22], 0, 4);
        if (OggCrc(page.data(), page.size()) != stored)
        {
            error = name + ": damaged Ogg file (page " + std::to_string(pages + 1) + " fails its checksum)";
            return false;
        }
        at += size;
        ++pages;
    }
    return true;
}

std::shared_ptr<AudioClip> DecodeOgg(const std::vector<unsigned char>& b, const std::string& name,
                                     std::string& error)
{
    // Must stay ahead of the decoder, which is given only pages that passed.
    if (!CheckOggPages(b, name, error)) return nullptr;
    int err = 0;
    // The decoder reads from `b` in place, so `b` has to stay alive until the close.
    stb_vorbis* v = stb_vorbis_open_memory(b.data(), static_cast<int>(std::min<size_t>(b.size(), 0x7fffffff)),
                                           &err, nullptr);
    if (!v)
    {
        error = name + ": not an Ogg Vorbis file (decoder error " + std::to_string(err) + ")";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(v);
    const int64_t frames = stb_vorbis_stream_length_in_samples(v);
    // From the successful open on, each way out has to close the decoder.
    if (!CheckShape(info.channels, static_cast<int>(info.sample_rate), frames, name, error))
    {
        stb_vorbis_close(v);
        return nullptr;
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames) * static_cast<size_t>(info.channels));
    int got = 0;
    // The last argument counts 16-bit values over all channels, while the result counts frames per
    // channel; hence the multiplication in the resize below.
    if (!samples.empty())
        got = stb_vorbis_get_samples_short_interleaved(v, info.channels, samples.data(),
                                                       static_cast<int>(samples.size()));
    stb_vorbis_close(v);
    // The announced length may be more than was decoded; the unused tail is cut off so that it
    // doesn't play as silence. A negative result counts as 0.
    samples.resize(static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(info.channels));
    if (samples.empty())
    {
        error = name + ": no audio in the file";
        return nullptr;
    }
    return AudioClip::FromPcm(name, static_cast<int>(info.sample_rate), info.channels, std::move(samples));
}

// Only `s` is lowered, so the suffix must be given in lower case: "A.WAV" ends with ".wav".
bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

// Other file types in the audio folders pass without a message, where LoadAsset would refuse them.
std::vector<std::string> ValidateSoundFile(const std::string& path)
{
    if (!EndsWith(path, ".json") && !EndsWith(path, ".wav") && !EndsWith(path, ".ogg")) return {};
    std::string error;
    if (!AudioClip::LoadAsset(path, error)) return {error};
    return {};
}

const bool s_validators = []
{
    Assets::RegisterValidator("audio/sfx/", ValidateSoundFile);
    Assets::RegisterValidator("audio/music/", ValidateSoundFile);
    Assets::RegisterValidator("audio/clips/", ValidateSoundFile);
    return true;
}();
} // namespace

// Forces its input into range instead of failing. The channel count is clamped to at least 1
// before it is used as a divisor, and an incomplete last frame is cut: 5 stereo samples become 4.
// The decoders have already checked the shape, so for them the clamps change nothing.
std::shared_ptr<AudioClip> AudioClip::FromPcm(std::string name, int frequency, int channels,
                                              std::vector<int16_t> samples)
{
    auto clip = std::make_shared<AudioClip>();
    clip->m_name = std::move(name);
    clip->m_frequency = std::clamp(frequency, MIN_RATE, MAX_RATE);
    clip->m_channels = std::clamp(channels, 1, MAX_CHANNELS);
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(clip->m_channels));
    clip->m_samples = std::move(samples);
    return clip;
}

// Goes by content, so Ogg data under a .wav name still decodes. Anything else is tried as WAV,
// whose header check turns away foreign data.
std::shared_ptr<AudioClip> AudioClip::Decode(const std::vector<unsigned char>& bytes, const std::string& name,
                                             std::string& error)
{
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(bytes, name, error);
    return DecodeWav(bytes, name, error);
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(const std::string& path, std::string& error)
{
    if (EndsWith(path, ".json"))
    {
        nlohmann::json j;
        if (!Assets::ReadJson(path, j, error)) return nullptr;
        return SoundCache::Load(j, path, error);
    }
    if (!EndsWith(path, ".wav") && !EndsWith(path, ".ogg"))
    {
        error = path + ": not a sound file (.wav, .ogg or a .json sound description)";
        return nullptr;
    }
    std::vector<unsigned char> bytes;
    if (!Assets::ReadBytes(path, bytes, error)) return nullptr;
    return Decode(bytes, path, error);
}

// GCC 12 at -O2 reports a write past the end inside std::vector::insert here, after the
// vector has grown (a known false alarm of its library headers, GCC bug 107852); the code is sound.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
std::vector<unsigned char> AudioClip::EncodeWav() const
{
    // Two bytes per sample, channels included.
    const uint32_t dataBytes = static_cast<uint32_t>(m_samples.size() * 2);
    std::vector<unsigned char> out;
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the fmt chunk and 8 for the data
    // chunk's header.
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44.
    Put32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A plain fmt chunk of 16 bytes with tag 1, PCM; DecodeWav reads the fields at the same
    // offsets.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, static_cast<uint16_t>(m_channels));
    Put32(out, static_cast<uint32_t>(m_frequency));
    // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400. The next field is the size
    // of one frame, 4 bytes for stereo.
    Put32(out, static_cast<uint32_t>(m_frequency * m_channels * 2));
    Put16(out, static_cast<uint16_t>(m_channels * 2));
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, dataBytes);
    // The cast to unsigned keeps the bit pattern, so -1 is written as FF FF and reads back as -1.
    for (const int16_t s : m_samples)
        Put16(out, static_cast<uint16_t>(s));
    return out;
}
#pragma GCC diagnostic pop

} // namespace Engine
