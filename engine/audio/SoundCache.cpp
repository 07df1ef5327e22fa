/*
 * Turns a JSON sound description into a clip, taking the samples from disk when a matching file
 * exists and synthesising them otherwise. Load builds a text key, hashes it into a file name,
 * reads that file whole and lets Decode check it; any result but a hit leads to a render. Encode
 * and Decode mirror each other field by field, so changing one means changing the other and
 * raising FORMAT_VERSION. Load looks at the shared enabled flag before it touches the disk.
 */
#include "engine/audio/SoundCache.h"

#include "engine/audio/SoundSynth.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace Engine
{
namespace
{
// File layout, little-endian: magic, format version, synthesiser version, description length and
// text, sample rate, channels, sample count, FNV-1a of the sample bytes, the samples (int16).
constexpr char MAGIC[8] = {'T', 'B', 'S', 'O', 'U', 'N', 'D', '\n'};
constexpr uint32_t FORMAT_VERSION = 2;

bool s_enabled = true;

// A caller can carry on from an earlier hash through `h`, as Checksum does for its last bytes.
// File names come from this hash too, so a change here would orphan the existing files.
uint64_t Fnv1a(const void* data, size_t size, uint64_t h = 14695981039346656037ull)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// FNV-1a taken eight bytes (little-endian) at a time: the samples' checksum, fast enough for a
// minute of sound.
uint64_t Checksum(const unsigned char* p, size_t size)
{
    uint64_t h = 14695981039346656037ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        // p[i] ends up in the lowest byte whatever the machine's byte order. A run of 20 bytes
        // gives two words here and leaves 4 bytes to Fnv1a.
        uint64_t w = 0;
        for (int k = 7; k >= 0; --k)
            w = (w << 8) | p[i + k];
        h ^= w;
        h *= 1099511628211ull;
    }
    return Fnv1a(p + i, size - i, h);
}

// What the cache is keyed by: the description as parsed (key order and spacing do not matter)
// and the synthesiser's version (a change in how sounds are made makes every file stale).
std::string CanonicalText(const nlohmann::json& description)
{
    return "synth " + std::to_string(SoundSynth::VERSION) + "\n" + description.dump();
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string& out, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}

// Reads fields in order from a string it only refers to, so the string must outlive it. `at` never
// passes the end, which keeps the subtraction in Take from wrapping; a failed Take leaves it where
// it was.
struct Cursor
{
    const std::string& bytes;
    size_t at = 0;
    bool Take(void* out, size_t n)
    {
        if (bytes.size() - at < n) return false;
        std::memcpy(out, bytes.data() + at, n);
        at += n;
        return true;
    }
    bool U32(uint32_t& v)
    {
        unsigned char b[4];
        if (!Take(b, 4)) return false;
        // The top byte is widened first because shifting an int of 128 or more left by 24 would
        // overflow it.
        v = b[0] | (b[1] << 8) | (b[2] << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool U64(uint64_t& v)
    {
        uint32_t lo = 0, hi = 0;
        if (!U32(lo) || !U32(hi)) return false;
        v = lo | (uint64_t(hi) << 32);
        return true;
    }
};

std::string Encode(const std::string& key, const AudioClip& clip)
{
    const std::vector<int16_t>& samples = clip.Samples();
    std::string out(MAGIC, sizeof MAGIC);
    Put32(out, FORMAT_VERSION);
    Put32(out, static_cast<uint32_t>(key.size()));
    out += key;
    Put32(out, static_cast<uint32_t>(clip.Frequency()));
    Put32(out, static_cast<uint32_t>(clip.Channels()));
    Put64(out, samples.size());
    // Leaves 8 bytes for the checksum, which is filled in once the samples are laid out. With a
    // key of 100 bytes the header takes 132, so the samples begin at 140.
    const size_t sampleAt = out.size() + 8;
    out.resize(sampleAt + samples.size() * 2);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto s = static_cast<uint16_t>(samples[i]);
        out[sampleAt + 2 * i] = static_cast<char>(s);
        out[sampleAt + 2 * i + 1] = static_cast<char>(s >> 8);
    }
    std::string checksum;
    Put64(checksum,
          Checksum(reinterpret_cast<const unsigned char*>(out.data()) + sampleAt, samples.size() * 2));
    std::memcpy(out.data() + sampleAt - 8, checksum.data(), 8);
    return out;
}

// Load acts on the kind of miss: Damaged is logged, Other is rendered but not written, and
// Missing, Stale and Damaged get a new file.
enum class Found
{
    Hit,
    Missing,
    Other,   // another description's file (a hash collision): not ours to judge
    Stale,   // written by another version of this cache
    Damaged, // `why` says how
};

Found Decode(const std::string& bytes, const std::string& key, const std::string& name,
             std::shared_ptr<AudioClip>& clip, std::string& why)
{
    Cursor c{bytes};
    char magic[sizeof MAGIC];
    uint32_t version = 0, keySize = 0, rate = 0, channels = 0;
    uint64_t count = 0, checksum = 0;
    if (!c.Take(magic, sizeof magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0)
    {
        why = "not a sound cache file";
        return Found::Damaged;
    }
    if (!c.U32(version))
    {
        why = "truncated";
        return Found::Damaged;
    }
    if (version != FORMAT_VERSION) return Found::Stale; // an older build's file: replaced quietly
    if (!c.U32(keySize) || keySize > bytes.size() - c.at)
    {
        why = "truncated";
        return Found::Damaged;
    }
    if (bytes.compare(c.at, keySize, key) != 0) return Found::Other;
    c.at += keySize;
    if (!c.U32(rate) || !c.U32(channels) || !c.U64(count) || !c.U64(checksum))
    {
        why = "truncated";
        return Found::Damaged;
    }
    // The division comes first because count * 2 can wrap: a count of 2^63 would double to 0 and
    // pass for a file with no samples.
    if (count > (bytes.size() - c.at) / 2 || bytes.size() - c.at != count * 2)
    {
        why = "truncated or overlong (" + std::to_string(bytes.size()) + " bytes)";
        return Found::Damaged;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + c.at;
    if (Checksum(data, count * 2) != checksum)
    {
        why = "its samples do not match their checksum";
        return Found::Damaged;
    }
    // Compared unsigned, before the casts to int, so a huge stored value can't turn negative and
    // slip by. The test for channels < 1 precedes the modulo, which would otherwise divide by
    // zero.
    if (rate < static_cast<uint32_t>(AudioClip::MIN_RATE) ||
        rate > static_cast<uint32_t>(AudioClip::MAX_RATE) || channels < 1 ||
        channels > static_cast<uint32_t>(AudioClip::MAX_CHANNELS) || count % channels != 0)
    {
        why = "impossible shape (" + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels)";
        return Found::Damaged;
    }
    // Low byte first, as Encode wrote them; the bytes FF FF become 65535 and then -1.
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | (data[2 * i + 1] << 8)));
    clip = AudioClip::FromPcm(name, static_cast<int>(rate), static_cast<int>(channels), std::move(samples));
    return Found::Hit;
}

// Written beside the target and renamed over it, so a reader never sees half a file (runs of the
// game and its tests may share the folder).
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // The process id keeps two running games from writing one temporary file, and sitting beside
    // the target keeps the rename inside one folder.
    const std::string tmp = path + "." + std::to_string(::getpid()) + ".tmp";
    bool ok = false;
    {
        // The inner block closes the stream before the rename. If the folder couldn't be made, the
        // open fails and `ok` stays false.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ok = static_cast<bool>(out.flush());
    }
    if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}

// Follows the same rule as Render, where a "name" field replaces the source name. The source name
// is not in the key, so two sources with one description share a file yet keep their own clip
// names.
std::string ClipName(const nlohmann::json& description, const std::string& sourceName)
{
    if (description.is_object())
        if (auto it = description.find("name"); it != description.end() && it->is_string())
            return it->get<std::string>();
    return sourceName;
}
} // namespace

void SoundCache::SetEnabled(bool enabled)
{
    s_enabled = enabled;
}

bool SoundCache::Enabled()
{
    return s_enabled;
}

std::string SoundCache::Folder()
{
    return Application::DataDir() + "/cache/sounds";
}

std::string SoundCache::FileFor(const nlohmann::json& description)
{
    const std::string key = CanonicalText(description);
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.sound",
                  static_cast<unsigned long long>(Fnv1a(key.data(), key.size())));
    return Folder() + "/" + name;
}

std::shared_ptr<AudioClip> SoundCache::Load(const nlohmann::json& description, const std::string& sourceName,
                                            std::string& error)
{
    if (!s_enabled) return SoundSynth::Render(description, sourceName, error);
    const std::string key = CanonicalText(description);
    const std::string path = FileFor(description);
    std::string bytes;
    Found found = Found::Missing;
    std::string why;
    std::shared_ptr<AudioClip> clip;
    if (std::ifstream in(path, std::ios::binary | std::ios::ate); in)
    {
        // Opened at the end, so the position is the size; -1 means it couldn't be told and counts
        // as unreadable below.
        const std::streamoff size = in.tellg();
        bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
        in.seekg(0);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (size < 0 || in.gcount() != static_cast<std::streamsize>(bytes.size()))
        {
            found = Found::Damaged;
            why = "unreadable";
        }
        else
            found = Decode(bytes, key, ClipName(description, sourceName), clip, why);
    }
    if (found == Found::Hit) return clip;
    if (found == Found::Damaged)
        Log::Warning("Sound cache: {0} for {1} is damaged ({2}); making the sound again", path, sourceName,
                     why);

    clip = SoundSynth::Render(description, sourceName, error);
    // A failed render writes nothing, so its error comes up again on the next load. Overwriting an
    // Other file would make two colliding descriptions evict each other in turn.
    if (clip && found != Found::Other) WriteWhole(path, Encode(key, *clip));
    return clip;
}
} // namespace Engine
