// The low-poly model kit: faceted meshes with vertex colours, generated in code from a recipe
// kept as a mesh asset (meshes/*.json). A MeshFilter names one with `m_meshAsset`; the asset
// cache builds each file once and every renderer shares the result.
//     meshes/kit/Rock_A.json: {"kind": "Icosphere", "seed": 3, "radius": 0.5, "noise": 0.18,
//                              "scale": [1.2, 0.75, 1], "flattenBottom": 0.35, "colorJitter": 0.08}
// The same recipe (seed included) gives the same vertices and faces on every platform.
// Pivots: Icosphere and the boxes are centred; Cylinder and Cones stand on y = 0; Terrain and
// Water lie in x-z around the origin with their surface near y = 0.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Mesh;

enum class MeshKind
{
    Icosphere,  // rocks, bushes, tree crowns, heads: a subdivided icosahedron pushed by seeded noise
    Cones,      // pines: cones stacked with overlap, narrowing upwards
    Cylinder,   // trunks, posts, limbs: tapered, a few sides
    RoundedBox, // crates, bodies: a box with bevelled edges
    Plank,      // planks and beams: a long bevelled box with a seeded warp
    Terrain,    // ground and islands: a grid with gentle height and colour noise, optional skirt
    Water       // a flat grid with a faint ripple
};
TOLLBROOK_ENUM(MeshKind, {"Icosphere", 0}, {"Cones", 1}, {"Cylinder", 2}, {"RoundedBox", 3}, {"Plank", 4},
               {"Terrain", 5}, {"Water", 6})

// A mesh asset's fields. Only the fields of its kind are read; others are reported unknown.
struct MeshRecipe
{
    MeshKind kind = MeshKind::Icosphere;
    uint32_t seed = 0;
    Color color = Color::White();
    Color topColor{-1, -1, -1, -1}; // faces blend from color (low) to this (high); unset = color
    float colorJitter = 0.06f;      // ± brightness per face [0, 1)

    // Icosphere
    float radius = 0.5f;     // also Cylinder (bottom), Cones (bottom tier)
    int subdivisions = 1;    // 0 … 3
    float noise = 0.15f;     // radial displacement, a fraction of the radius; Cylinder/Cones: rim jitter
    Vec3 scale{1, 1, 1};     // stretches the sphere per axis
    float flattenBottom = 0; // cuts this fraction of the radius flat at the bottom [0, 1)

    // Cylinder, Cones
    float topRadius = 0.35f;
    float height = 1.0f;  // Cylinder: total; Cones: one tier
    int segments = 7;     // sides, 3 … 64
    int tiers = 3;        // Cones, 1 … 8
    float overlap = 0.4f; // Cones: share of a tier's height the next one covers [0, 1)
    bool capped = true;   // Cylinder: closed ends

    // RoundedBox, Plank
    Vec3 size{1, 1, 1};
    float bevel = 0.08f; // [m], at most half the smallest side
    float warp = 0.0f;   // Plank: seeded bend and twist [m]

    // Terrain, Water
    Vec2 extent{20, 20};     // [m] in x and z
    int resolution = 16;     // cells along each side, 1 … 128
    float amplitude = 0.3f;  // height of the noise [m]
    float frequency = 0.15f; // noise features per metre
    float skirt = 0.0f;      // Terrain: sides going down this far [m] (islands); 0 = none
    Color skirtColor{0.55f, 0.42f, 0.3f, 1};

    void Fields(FieldVisitor& f);
    // Problems as "field: what" (empty when the recipe can be built).
    std::vector<std::string> Problems() const;
};

// Builds the faceted mesh of a valid recipe (call Problems() first).
std::shared_ptr<Mesh> BuildKitMesh(const MeshRecipe& recipe);
} // namespace Engine
