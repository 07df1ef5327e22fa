/*
 * Expands one seed into the generator's state and derives every float, integer and point from
 * NextU64, so the same seed and the same order of calls repeat the same results.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace Engine
{
RandomSource Random::s_source{0};

static uint64_t SplitMix(uint64_t& x)
{
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static uint64_t Rotl(uint64_t x, int k)
{
    return (x << k) | (x >> (64 - k));
}

void RandomSource::Seed(uint64_t seed)
{
    uint64_t x = seed;
    // SplitMix advances x on each call, so even seed 0 yields differing words; an all-zero state
    // would make the generator return 0 forever.
    for (auto& s : m_state)
        s = SplitMix(x);
}

uint64_t RandomSource::NextU64()
{
    // xoshiro256**
    const uint64_t result = Rotl(m_state[1] * 5, 7) * 9;
    const uint64_t t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = Rotl(m_state[3], 45);
    return result;
}

float RandomSource::Value()
{
    // The top 24 bits over 2^24 - 1, so both 0 and 1 can occur; ValueHalfOpen divides by 2^24 and
    // stays below 1.
    return static_cast<float>((NextU64() >> 40) / double((1u << 24) - 1));
}

float RandomSource::ValueHalfOpen()
{
    return static_cast<float>((NextU64() >> 40) / double(1u << 24));
}

float RandomSource::Range(float min, float max)
{
    return min + (max - min) * Value();
}

int RandomSource::Range(int minInclusive, int maxExclusive)
{
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened to 64 bits first, as a span such as INT_MIN to INT_MAX overflows int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

Vec2 RandomSource::InsideUnitCircle()
{
    for (;;)
    {
        Vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        // Corners of the square are redrawn, which keeps the points uniform over the disc.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 RandomSource::InsideUnitSphere()
{
    for (;;)
    {
        Vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

Vec3 RandomSource::OnUnitSphere()
{
    for (;;)
    {
        Vec3 p = InsideUnitSphere();
        const float len = glm::length(p);
        // Points near the center are redrawn, because dividing by a tiny length gives an imprecise
        // direction.
        if (len > 1e-3f) return p / len;
    }
}
} // namespace Engine
