// Which pairs of layers collide: every pair does unless assets/config/layers.json lists it under
// "ignoreCollisions". Triggers obey the matrix as well. Queries do not (they use layer masks).
#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Engine
{
class LayerCollisionMatrix
{
public:
    // One row per layer: bit j of row i is set when layers i and j collide.
    using Rows = std::array<uint32_t, 32>;

    static bool Collides(int layerA, int layerB);
    // Bits of the layers that `layer` collides with.
    static uint32_t Row(int layer);
    // True when some layer of `a` collides with some layer of `b` (bit sets).
    static bool AnyCollide(uint32_t a, uint32_t b);
    static void SetIgnore(int layerA, int layerB, bool ignore);
    // Bumped by every change, so the physics world knows to re-filter its pairs.
    static uint32_t Version();
    // Everything collides again, then "ignoreCollisions" is read from config/layers.json.
    static void Reload();

    // Reads "ignoreCollisions" of a layers file into rows (starting from all-collide):
    //     "ignoreCollisions": [["Player", "Pet"], ["NoCollision", "*"]]
    // "*" stands for every named layer. Bad entries are skipped with a message naming
    // `file` and the JSON path; returns false when there was any.
    static bool Parse(const nlohmann::json& root, const std::string& file, Rows& rows,
                      std::vector<std::string>& errors);
};
} // namespace Engine
