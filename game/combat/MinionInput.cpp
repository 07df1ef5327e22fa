/*
 * Steers a minion that gathers one type of loot for its miner, in a cycle of choosing a target,
 * walking to it and waiting there. UpdateInput drives the cycle: without a target it calls
 * ChooseTarget, with one it calls FollowPath, which sets m_dir. Reaching the target or getting
 * stuck leads to ClearTarget, which starts the wait chosen along with the target. The next choice
 * follows once that wait is over and the miner has room.
 */
#include "game/combat/MinionInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "game/combat/PathFinding.h"
#include "game/level/LevelManager.h"
#include "game/loot/Loot.h"
#include "game/loot/Resource.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::MinionInput, "MinionInput");

namespace
{
// Horizontal distance to the next path point at or below which the direction is left unnormalised.
constexpr float MIN_DIRECTION_LENGTH = 0.1f;
} // namespace

void MinionInput::Fields(Engine::FieldVisitor& f)
{
    f("m_epsilon", m_epsilon);
    f("m_waitDurationFarmResource", m_waitDurationFarmResource, Engine::FieldRanges::Seconds);
    f("m_waitDurationCollectLoot", m_waitDurationCollectLoot, Engine::FieldRanges::Seconds);
    f("m_waitDurationAtCamp", m_waitDurationAtCamp, Engine::FieldRanges::Seconds);
    f("m_maxLootSearchRange", m_maxLootSearchRange);
    f("m_maxResourceSearchRange", m_maxResourceSearchRange);
    f("m_minLootCountPercentageToGoBackToCamp", m_minLootCountPercentageToGoBackToCamp);
    f("m_maxDurationStandingStill", m_maxDurationStandingStill, Engine::FieldRanges::Seconds);
}

void MinionInput::Create(ILootMiner* lootMiner)
{
    m_lootMiner = lootMiner;
    // The interface pointer cannot tell whether its object still exists, so a tracked reference to
    // the same object is kept beside it and tested before each use. A miner that is not a
    // Behaviour yields null here and counts as missing.
    m_lootMinerObject = dynamic_cast<Engine::Behaviour*>(lootMiner);
}

void MinionInput::OnCreate()
{
    m_lootHolder = gameObject()->GetComponentInChildren<LootHolder>(true);
    m_lastPos = Position();
}

void MinionInput::OnStart()
{
    // Second attempt, for a holder that was not there yet when OnCreate ran.
    if (!m_lootHolder)
    {
        m_lootHolder = gameObject()->GetComponentInChildren<LootHolder>(true);
    }
    m_lastPos = Position();
}

std::optional<LootType> MinionInput::FarmLootType() const
{
    if (!m_lootMiner || !m_lootMinerObject)
    {
        return std::nullopt;
    }
    return m_lootMiner->FarmLootType();
}

bool MinionInput::Ready()
{
    if (m_lootMiner && m_lootMinerObject && m_lootHolder)
    {
        return true;
    }
    if (!m_loggedMissing)
    {
        m_loggedMissing = true;
        // If both are missing, the message names the loot holder.
        Engine::Log::Error("MinionInput '{0}': no {1}; the minion stands", name(),
                           m_lootHolder ? "loot miner" : "loot holder");
    }
    return false;
}

void MinionInput::UpdateInput()
{
    m_waitTimer.UpdateScaled();
    m_standStillTimer.UpdateScaled();
    // Cleared first, so a minion that waits, lacks its miner or is choosing a target has no
    // direction this frame.
    m_dir = Engine::Vec3(0.0f);
    // Ready must be tested first: it guards the m_lootMiner access at the end of the condition.
    if (!Ready() || m_waitTimer.IsRunning() || m_lootMiner->IsFull())
    {
        m_lastPos = Position();
        return;
    }
    if (m_targetPosValid)
    {
        FollowPath();
    }
    else
    {
        ChooseTarget();
    }
    m_lastPos = Position();
}

// Tries targets in a fixed order: home when loaded enough, then the nearest loot, then a resource,
// then home again. A target without a path falls through to the next choice.
void MinionInput::ChooseTarget()
{
    const LootType farm = m_lootMiner->FarmLootType();
    const Engine::Vec3 home = m_lootMiner->MinionWalkTargetPoint();
    // The load share in floating point: an integer share would never pass the threshold early.
    const int capacity = m_lootMiner->CurrentCapacity();
    // Skips the share when there is no capacity, which would otherwise divide by zero.
    if (capacity > 0)
    {
        const float share =
            static_cast<float>(m_lootHolder->GetLootCount(farm)) / static_cast<float>(capacity);
        // The comparison is strict: with a threshold of 0.5 and a capacity of 10, five units are
        // not enough and six send the minion home.
        if (share > m_minLootCountPercentageToGoBackToCamp && SetTargetPosition(home, m_waitDurationAtCamp))
        {
            return;
        }
    }
    m_lootToCollect.clear();
    for (Loot* loot : FindLootInRange(m_maxLootSearchRange))
    {
        m_lootToCollect.emplace_back(loot);
    }
    // The list runs from farthest to nearest, so the back is the closest item, and ClearTarget can
    // drop it with pop_back.
    if (!m_lootToCollect.empty() &&
        SetTargetPosition(m_lootToCollect.back()->transform()->position(), m_waitDurationCollectLoot))
    {
        return;
    }
    if (const Resource* resource = FindNextResource();
        resource && SetTargetPosition(resource->transform()->position(), m_waitDurationFarmResource))
    {
        return;
    }
    SetTargetPosition(home, m_waitDurationAtCamp); // none: again next frame
}

// Searches at the minion's own height, ignoring the target's y. Members are written after a path
// is found, so a failed attempt leaves the current target state untouched.
bool MinionInput::SetTargetPosition(const Engine::Vec3& target, float pendingWaitDuration)
{
    const Engine::Vec3 position = Position();
    int corner = -1;
    Engine::Vec3 result(0.0f);
    std::optional<Engine::NavMeshPath> path = PathFinding::FindPath(
        position, Engine::Vec3(target.x, position.y, target.z), PATH_AREA_MASK, corner, result, true);
    if (!path)
    {
        return false;
    }
    m_path = std::move(path);
    m_pathCornerIndex = corner;
    m_targetPos = result;
    m_targetPosValid = true;
    // Stored for later: the wait starts in ClearTarget, when the walk ends.
    m_pendingWaitDuration = pendingWaitDuration;
    return true;
}

std::vector<Loot*> MinionInput::FindLootInRange(float range) const
{
    std::vector<std::pair<float, Loot*>> found;
    const LevelManager* level = LevelManager::Instance();
    const std::optional<LootType> farm = FarmLootType();
    if (!level || !farm)
    {
        return {};
    }
    const Engine::Vec3 position = Position();
    for (const Engine::Ref<Loot>& ref : level->Loots())
    {
        Loot* loot = ref.Get();
        if (!loot || loot->State() != LootState::Idle || loot->m_lootType != *farm)
        {
            continue;
        }
        const float distance = glm::distance(loot->transform()->position(), position);
        if (distance < range)
        {
            found.emplace_back(distance, loot);
        }
    }
    // Farthest first; an item as far as earlier ones goes before them, so the nearest of equals is
    // the one found first.
    std::vector<Loot*> out;
    out.reserve(found.size());
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Reverses each run of equal distances. Items A 5 m, B 3 m and C 3 m, found in that order,
    // come out as A, C, B, so B, the first found of the nearest, ends up at the back.
    for (auto it = found.begin(); it != found.end();)
    {
        auto end = std::find_if(it, found.end(), [&](const auto& e) { return e.first != it->first; });
        for (auto r = end; r != it;)
        {
            out.push_back((--r)->second);
        }
        it = end;
    }
    return out;
}

// Picks at random among the matching resources in range, not the nearest.
Resource* MinionInput::FindNextResource() const
{
    const LevelManager* level = LevelManager::Instance();
    const std::optional<LootType> farm = FarmLootType();
    if (!level || !farm)
    {
        return nullptr;
    }
    std::vector<Resource*> candidates;
    const Engine::Vec3 position = Position();
    for (const Engine::Ref<Resource>& ref : level->Resources())
    {
        Resource* resource = ref.Get();
        if (resource && resource->m_lootType == *farm &&
            glm::distance(resource->transform()->position(), position) < m_maxResourceSearchRange)
        {
            candidates.push_back(resource);
        }
    }
    if (candidates.empty())
    {
        return nullptr;
    }
    // Relies on the integer range excluding its upper end: three candidates must give index 0, 1
    // or 2. The empty case has to be handled before this.
    return candidates[static_cast<std::size_t>(
        Engine::Random::Range(0, static_cast<int>(candidates.size())))];
}

void MinionInput::FollowPath()
{
    Engine::Vec3 next(0.0f);
    const Engine::Vec3 position = Position();
    // False means there is no further point to walk to, so the target is finished. The corner
    // index is kept in a member so that progress along the path carries over between frames.
    if (!PathFinding::GetNextPositionOnPath(position, m_epsilon, true, m_path ? &*m_path : nullptr,
                                            m_pathCornerIndex, next))
    {
        ClearTarget();
        return;
    }
    Engine::Vec3 toNext = next - position;
    // Height is dropped so that slopes and steps do not shorten the horizontal direction.
    toNext.y = 0.0f;
    const float length = glm::length(toNext);
    // An offset of (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A very short offset is used
    // as it is, which avoids dividing by a length near zero.
    m_dir = length > MIN_DIRECTION_LENGTH ? toNext / length : toNext;

    if (m_standStillTimer.IsRunning())
    {
        // Measured from where the timer started, not from the previous frame, so slow but steady
        // movement adds up and cancels the timer.
        if (glm::distance(position, m_standStillPos) > m_epsilon)
        {
            m_standStillTimer.Stop();
        }
    }
    else if (m_standStillTimer.Elapsed())
    {
        m_standStillTimer.Stop();
        ClearTarget(); // no progress for too long: give the target up
    }
    else if (glm::distance(position, m_lastPos) < m_epsilon)
    {
        m_standStillTimer.Start(m_maxDurationStandingStill);
        m_standStillPos = position;
    }
}

// Ends the current target both on arrival and on giving up, so the pending wait follows in either
// case. It also clears the direction, overriding one that FollowPath set earlier in the same
// frame.
void MinionInput::ClearTarget()
{
    if (!m_lootToCollect.empty())
    {
        m_lootToCollect.pop_back();
    }
    m_targetPos = Engine::Vec3(0.0f);
    m_targetPosValid = false;
    m_dir = Engine::Vec3(0.0f);
    m_path.reset();
    m_waitTimer.Start(m_pendingWaitDuration);
}

} // namespace Game
