// libFuzzer target for the font loader: any bytes either load as a font or fail with a reason,
// never crash or read out of bounds; a font that loads lays out and measures text, which loads
// and rasterises its glyphs into the atlas.
#include "engine/text/Font.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto font = Engine::Font::FromMemory(std::vector<uint8_t>(data, data + size), error);
    if (!font)
    {
        if (error.empty()) std::abort(); // a failure must say why
        return 0;
    }
    const auto quads = font->Layout("Tollbrook: chop & carry, 1234 \xc3\xa4\xe2\x82\xac", 24, {200.0f, 80.0f},
                                    Engine::TextAlign::MiddleCenter, true);
    const Engine::Vec2 size2 = font->Measure("Wg\nAV", 13);
    if (!(size2.x >= 0.0f) || !(size2.y >= 0.0f)) std::abort();
    (void)quads;
    (void)font->Atlas(24);
    return 0;
}
