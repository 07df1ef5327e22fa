// Screenshots against stored reference PNGs: rasterisers differ in the last bit and along
// edges, so a per-channel tolerance, and only a few channels may go beyond it.
// TOLLBROOK_UPDATE_REFERENCE=1 rewrites the reference from the shot.
#pragma once

#include "engine/core/Math.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace TestSupport
{
struct PngImage
{
    int w = 0, h = 0;
    std::vector<uint8_t> rgba; // top row first, as in the file
};

inline PngImage ReadPng(const std::string& path)
{
    PngImage img;
    int n = 0;
    if (stbi_uc* p = stbi_load(path.c_str(), &img.w, &img.h, &n, 4))
    {
        img.rgba.assign(p, p + size_t(img.w) * size_t(img.h) * 4);
        stbi_image_free(p);
    }
    return img;
}

// Compares `shot` (of `size` pixels) with `reference`; `got` receives the shot for further checks.
// Uses gtest assertions: callers return on HasFatalFailure().
inline void ExpectMatchesReference(const std::string& shot, const std::string& reference, Engine::Vec2i size,
                                   PngImage& got)
{
    if (std::getenv("TOLLBROOK_UPDATE_REFERENCE"))
    {
        std::ifstream in(shot, std::ios::binary);
        std::ofstream out(reference, std::ios::binary);
        out << in.rdbuf();
    }
    got = ReadPng(shot);
    const PngImage want = ReadPng(reference);
    ASSERT_EQ(got.w, size.x);
    ASSERT_EQ(got.h, size.y);
    ASSERT_EQ(want.w, got.w) << "reference missing or of another size: " << reference;
    ASSERT_EQ(want.h, got.h);
    int bad = 0, worst = 0;
    for (size_t i = 0; i < got.rgba.size(); ++i)
    {
        const int d = std::abs(int(got.rgba[i]) - int(want.rgba[i]));
        worst = std::max(worst, d);
        if (d > 12) ++bad;
    }
    EXPECT_LE(bad, int(got.rgba.size() / 200))
        << "channels off by more than 12: " << bad << ", worst " << worst << "; got " << shot;
}
} // namespace TestSupport
