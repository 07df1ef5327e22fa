/*
 * Turns a walk target into a path on the navigation mesh and steps a character along it. FindPath
 * moves the target onto the mesh, computes the path and sets the caller's corner index to 0;
 * GetNextPositionOnPath takes that path and index on later calls and moves the index forward. Path
 * and index stay with the caller, so the only state kept here is the search counter.
 */
#include "game/combat/PathFinding.h"

namespace Game
{

namespace
{
std::int64_t s_searches = 0;
} // namespace

bool PathFinding::SamplePosition(Engine::Vec3& pos, float maxDistance)
{
    Engine::NavMeshHit hit;
    if (!Engine::NavMesh::SamplePosition(pos, hit, maxDistance, Engine::NavMesh::ALL_AREAS))
    {
        return false;
    }
    pos = hit.position;
    return true;
}

std::optional<Engine::NavMeshPath> PathFinding::FindPath(const Engine::Vec3& currentPos,
                                                         const Engine::Vec3& targetPos, int areaMask,
                                                         int& pathCornerIndex, Engine::Vec3& resultTargetPos,
                                                         bool ignoreY)
{
    // Counted before the early returns, so a failed search counts too.
    ++s_searches;
    resultTargetPos = Engine::Vec3(0.0f);
    Engine::NavMeshHit hit;
    const float radius = glm::distance(currentPos, targetPos);
    if (!Engine::NavMesh::SamplePosition(targetPos, hit, radius, Engine::NavMesh::ALL_AREAS))
    {
        return std::nullopt;
    }
    const Engine::Vec3 from(currentPos.x, ignoreY ? hit.position.y : currentPos.y, currentPos.z);
    Engine::NavMeshPath path;
    if (!Engine::NavMesh::CalculatePath(from, hit.position, areaMask, path))
    {
        return std::nullopt;
    }
    // Set even when the path is then refused as incomplete, so the index alone does not tell the
    // caller that it has a path.
    pathCornerIndex = 0;
    if (path.status != Engine::NavMeshPathStatus::PathComplete)
    {
        return std::nullopt;
    }
    resultTargetPos = hit.position;
    return path;
}

bool PathFinding::GetNextPositionOnPath(const Engine::Vec3& currentPos, float epsilon, bool ignoreY,
                                        const Engine::NavMeshPath* path, int& pathCornerIndex,
                                        Engine::Vec3& nextPos)
{
    nextPos = Engine::Vec3(0.0f);
    if (!path || path->corners.empty() || pathCornerIndex < 0 ||
        pathCornerIndex >= static_cast<int>(path->corners.size()))
    {
        return false;
    }
    nextPos = path->corners[static_cast<std::size_t>(pathCornerIndex)];
    Engine::Vec3 offset = nextPos - currentPos;
    if (ignoreY)
    {
        offset.y = 0.0f;
    }
    if (glm::length(offset) >= epsilon)
    {
        return true;
    }
    if (pathCornerIndex + 1 >= static_cast<int>(path->corners.size()))
    {
        return false; // finished
    }
    // With epsilon 0.3 and corner 0 only 0.2 away, the index becomes 1 and corner 1 is returned
    // without a distance check; the next call measures it.
    ++pathCornerIndex;
    nextPos = path->corners[static_cast<std::size_t>(pathCornerIndex)];
    return true;
}

std::int64_t PathFinding::SearchCount()
{
    return s_searches;
}

} // namespace Game
