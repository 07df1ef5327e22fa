// The path functions the computer-controlled characters share: the nearest mesh point, a search
// that only accepts complete paths, and stepping along a path's corners. Each call counts itself
// for the frame-step benchmark.
#pragma once

#include "engine/core/Math.h"
#include "engine/navigation/NavMesh.h"

#include <cstdint>
#include <optional>

namespace Game
{

struct PathFinding
{
    // The nearest mesh point within maxDistance of pos replaces it; false when there is none.
    static bool SamplePosition(Engine::Vec3& pos, float maxDistance);
    // A complete path from current to the mesh point nearest target (searched within the straight
    // distance between the two), or none. With ignoreY the path starts at the found point's height.
    static std::optional<Engine::NavMeshPath> FindPath(const Engine::Vec3& currentPos,
                                                       const Engine::Vec3& targetPos, int areaMask,
                                                       int& pathCornerIndex, Engine::Vec3& resultTargetPos,
                                                       bool ignoreY);
    // The corner to walk to; passes at most one corner that lies within epsilon. False when there is
    // no path or its last corner is reached.
    static bool GetNextPositionOnPath(const Engine::Vec3& currentPos, float epsilon, bool ignoreY,
                                      const Engine::NavMeshPath* path, int& pathCornerIndex,
                                      Engine::Vec3& nextPos);

    // Searches made since start (FindPath calls).
    static std::int64_t SearchCount();
};

} // namespace Game
