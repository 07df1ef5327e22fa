// Building a Detour navigation mesh from a level's colliders: gathering the triangles (world space,
// with a Recast area per triangle) and running the Recast pipeline over them. Internal to
// engine/navigation.
#pragma once

#include "engine/navigation/NavMesh.h"

#include <string>
#include <vector>

namespace Engine
{
struct NavGeometry
{
    std::vector<float> vertices;      // x, y, z per vertex [world]
    std::vector<int> triangles;       // three vertex indices each; front face up for floors
    std::vector<unsigned char> areas; // Recast area per triangle: 0 blocks, level area + 1 walks
    int Count() const { return static_cast<int>(triangles.size() / 3); }
};

// Adds the navigation geometry below root (see NavMesh::AddFromLevel for what counts).
void GatherNavGeometry(GameObject* root, const NavMeshBuildSettings& settings, NavGeometry& out);
// Runs Recast and packs the result as Detour tile data. False with `error` when nothing walkable
// came out or a stage failed.
bool BuildNavMeshData(const NavGeometry& geometry, const NavMeshBuildSettings& settings,
                      std::vector<unsigned char>& data, std::string& error);
} // namespace Engine
