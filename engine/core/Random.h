// Seedable random source. The same seed gives the same sequence on every platform (no std
// distributions, whose results differ between standard libraries).
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace Engine
{
class RandomSource
{
public:
    explicit RandomSource(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t NextU64();
    float Value();                                 // [0, 1]
    float ValueHalfOpen();                         // [0, 1): a chance c is met by "< c", never at 0
    float Range(float min, float max);             // [min, max]
    int Range(int minInclusive, int maxExclusive); // [min, max); min when max <= min
    Vec2 InsideUnitCircle();
    Vec3 InsideUnitSphere();
    Vec3 OnUnitSphere();

private:
    uint64_t m_state[4] = {};
};

// The process-wide source the game uses; seeded by `--seed` (default 0).
class Random
{
public:
    static void InitState(uint64_t seed) { s_source.Seed(seed); }
    static float Value() { return s_source.Value(); }
    static float ValueHalfOpen() { return s_source.ValueHalfOpen(); }
    static float Range(float min, float max) { return s_source.Range(min, max); }
    static int Range(int minInclusive, int maxExclusive)
    {
        return s_source.Range(minInclusive, maxExclusive);
    }
    static Vec2 InsideUnitCircle() { return s_source.InsideUnitCircle(); }
    static Vec3 InsideUnitSphere() { return s_source.InsideUnitSphere(); }
    static Vec3 OnUnitSphere() { return s_source.OnUnitSphere(); }
    static RandomSource& Source() { return s_source; }

private:
    static RandomSource s_source;
};
} // namespace Engine
