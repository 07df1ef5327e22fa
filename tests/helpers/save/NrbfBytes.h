// Builds [MS-NRBF] messages byte by byte for reader tests, and loads the committed fixtures.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace SaveTest
{
// Calls append and return the same object, so a message reads as one chain. Nothing is validated,
// which lets tests write broken messages with the same calls.
struct Bytes
{
    std::vector<uint8_t> b;

    Bytes& U8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Copies the host's byte order; the format is little-endian, so the host must be too.
    Bytes& I32(int32_t v)
    {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
        return *this;
    }
    Bytes& F32(float v)
    {
        uint8_t raw[4];
        std::memcpy(raw, &v, 4);
        b.insert(b.end(), raw, raw + 4);
        return *this;
    }
    // The length goes out seven bits at a time, lowest first, with the high bit set while more
    // follow: 300 becomes 0xAC 0x02.
    Bytes& Str(std::string_view s)
    {
        auto n = static_cast<uint32_t>(s.size());
        while (n >= 0x80)
        {
            b.push_back(static_cast<uint8_t>(n | 0x80));
            n >>= 7;
        }
        b.push_back(static_cast<uint8_t>(n));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // The root id is free to choose; the version is fixed at 1.0.
    Bytes& Header(int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
    Bytes& Library(int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
    Bytes& End() { return U8(11); }
    Bytes& Ref(int32_t id) { return U8(9).I32(id); }
    Bytes& Null() { return U8(10); }
    Bytes& String(int32_t id, std::string_view s) { return U8(6).I32(id).Str(s); }
    Bytes& Append(const std::vector<uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

inline std::string FixturePath(const std::string& name)
{
    return std::string(TOLLBROOK_SOURCE_DIR) + "/tests/fixtures/save/" + name;
}

// A file that cannot be opened gives an empty vector and no error, so callers check for that
// first.
inline std::vector<uint8_t> Fixture(const std::string& name)
{
    std::ifstream in(FixturePath(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
} // namespace SaveTest
