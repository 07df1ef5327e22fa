/*
 * Steers one unit by leaving a horizontal direction in m_dir, which GetInputVector hands on. Each
 * UpdateInput picks a target point, the held formation slot first and otherwise a standoff point
 * near the hostile from FindTarget, then has SetTargetPosition keep or plan a path and walks
 * towards its next corner. The path, its corner index and m_targetPos belong together and are
 * replaced together when a new path is planned. OnStart must have run with a level manager
 * present, since the unit stands for good without one.
 */
#include "game/combat/UnitInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterStatus.h"
#include "game/characters/CharacterTransform.h"
#include "game/combat/CombatLevel.h"
#include "game/combat/PathFinding.h"
#include "game/combat/UnitGrid.h"
#include "game/core/Functions.h"
#include "game/core/UnitRegistry.h"
#include "game/level/LevelManager.h"
#include "helpers/core/HelperFunctions.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UnitInput, "UnitInput");

namespace
{
// Shared by all units and not reset here, so a reader has to compare two readings to get a rate.
std::int64_t s_targetScans = 0;
constexpr float MIN_DIRECTION_LENGTH = 0.01f;
constexpr float TURN_RATE = 10.0f; // share of the way to the slot's heading per second

} // namespace

void UnitInput::Fields(Engine::FieldVisitor& f)
{
    f("m_minDistanceToTarget", m_minDistanceToTarget);
    f("m_aggroRange", m_aggroRange);
    f("m_epsilon", m_epsilon);
}

void UnitInput::OnCreate()
{
    m_charStatus = gameObject()->GetComponent<CharacterStatus>();
    m_charTransform = gameObject()->GetComponent<CharacterTransform>();
    m_rigidbody = gameObject()->GetComponent<Engine::Rigidbody>();
}

void UnitInput::OnStart()
{
    // Looks again because the CharacterStatus may not have been on the object yet when OnCreate
    // ran; without it UpdateInput never gets past its first check.
    if (!m_charStatus)
    {
        m_charStatus = gameObject()->GetComponent<CharacterStatus>();
    }
    if (LevelManager* level = LevelManager::Instance())
    {
        level->AddUnit(gameObject());
    }
    else
    {
        // Nothing here clears this flag again, so a level manager that appears later does not get
        // the unit moving.
        m_noLevel = true;
        Engine::Log::Error("UnitInput '{0}': no level manager; the unit stands", name());
    }
}

std::int64_t UnitInput::TargetScanCount()
{
    return s_targetScans;
}

Engine::Vec3 UnitInput::Position() const
{
    return transform()->position();
}

// Goes through the whole registry and keeps the nearest hostile by tag. Distance is measured in
// three dimensions, so height counts as well.
CharacterStatus* UnitInput::FindTarget() const
{
    const CharacterStatus* self = m_charStatus.Get();
    const IUnitRegistry* registry = IUnitRegistry::Current();
    if (!self || !registry)
    {
        return nullptr;
    }
    // Counted after the early return, so calls without a status or a registry do not show up as
    // scans.
    ++s_targetScans;
    const CharacterType myType = self->Type();
    const Engine::Vec3 position = Position();
    CharacterStatus* best = nullptr;
    // Starting from the aggro range makes it the limit of the search: with 10, a hostile at 9.9 is
    // taken and one at exactly 10 is not.
    float bestDistance = m_aggroRange;
    const std::size_t count = registry->UnitCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        CharacterStatus* unit = registry->UnitAt(i);
        if (!unit || unit == self || !Functions::IsTagHostile(myType, unit->tag()))
        {
            continue;
        }
        const float distance = glm::distance(unit->transform()->position(), position);
        if (distance < bestDistance) // strictly smaller: the first of equals stays
        {
            best = unit;
            bestDistance = distance;
        }
    }
    return best;
}

// The comparison ignores height and uses the end point the last search gave back, not the target
// that was asked for. A target moving less than m_epsilon from that end therefore costs no new
// search.
bool UnitInput::SetTargetPosition(const Engine::Vec3& target)
{
    // Keep the path only when there is one: m_targetPos is zero at start and after a failed search.
    const Engine::Vec2 offset(target.x - m_targetPos.x, target.z - m_targetPos.z);
    if (m_path && glm::length(offset) < m_epsilon)
    {
        return true;
    }
    int corner = 0;
    Engine::Vec3 result(0.0f);
    m_path = PathFinding::FindPath(Position(), target, Engine::NavMesh::ALL_AREAS, corner, result, true);
    m_pathCornerIndex = corner;
    m_targetPos = result;
    return m_path.has_value();
}

// Takes only the yaw from the slot and keeps the body's own pitch and roll. At a frame of 0.02 s
// the share is 0.02 x 10 = 0.2 of the remaining turn; from 0.1 s on it is the whole turn.
void UnitInput::TurnToSlotHeading(const Engine::Quat& slotRotation)
{
    CharacterTransform* heading = m_charTransform.Get();
    Engine::Transform* body = heading && heading->GetTransform() ? heading->GetTransform() : transform();
    const Engine::Vec3 current = Engine::Math::ToEuler(body->rotation());
    const Engine::Vec3 slot = Engine::Math::ToEuler(slotRotation);
    const Engine::Quat goal = Engine::Math::Euler(current.x, slot.y, current.z);
    // Clamped: a long frame turns the whole way, never past it.
    const float t = std::min(1.0f, Engine::Time::DeltaTime() * TURN_RATE);
    const Engine::Quat turned = Engine::Math::Slerp(body->rotation(), goal, t);
    body->SetRotation(turned);
    if (heading)
    {
        // Hands over the rotation just applied, so the target rotation of the CharacterTransform
        // agrees with the body.
        heading->SetTargetRotation(turned);
    }
}

void UnitInput::UpdateInput()
{
    // Cleared first, so that each early return below leaves the unit standing instead of walking
    // on in its last direction.
    m_dir = Engine::Vec3(0.0f);
    CharacterStatus* self = m_charStatus.Get();
    if (!self || m_noLevel)
    {
        return;
    }
    const LevelState state = CombatLevel::State();
    // Gives null both when no slot is held and when the slot is of another class; either way the
    // unit counts as having no slot.
    auto* slot = dynamic_cast<UnitGridSlot*>(self->UnitGridSlot());

    std::optional<Engine::Vec3> target;
    if (slot)
    {
        target = slot->transform()->position();
    }
    else if (state == LevelState::Fighting)
    {
        if (const CharacterStatus* enemy = FindTarget())
        {
            const Engine::Vec3 enemyPos = enemy->transform()->position();
            // The point lies on the line from the hostile to the unit: with the hostile at x = 0,
            // the unit at x = 8 and a distance of 3, it is x = 3. A unit already closer than that
            // gets a point behind itself and backs off.
            target = enemyPos +
                     Helpers::HelperFunctions::NormalizeSafe(Position() - enemyPos, MIN_DIRECTION_LENGTH) *
                         m_minDistanceToTarget;
        }
    }
    if (!target || !SetTargetPosition(*target))
    {
        return;
    }

    Engine::Vec3 next(0.0f);
    bool walking =
        PathFinding::GetNextPositionOnPath(Position(), m_epsilon, true, &*m_path, m_pathCornerIndex, next);
    if (!walking && !slot && Helpers::HelperFunctions::DistanceXZ(Position(), *target) >= m_epsilon)
    {
        // The kept path was planned to where the hostile stood before; it ends within m_epsilon of
        // that old point, so the unit can finish it up to twice m_epsilon from where it must stand,
        // out of reach, and the hostile in the same way: both would stand for good. Plan anew.
        m_path.reset();
        // The path had to be dropped first: with it in place, SetTargetPosition would keep it
        // whenever the target is within m_epsilon of its end.
        walking = SetTargetPosition(*target) &&
                  PathFinding::GetNextPositionOnPath(Position(), m_epsilon, true, &*m_path, m_pathCornerIndex,
                                                     next);
    }
    if (walking)
    {
        Engine::Vec3 toNext = next - Position();
        // Height is dropped before normalising, because only x and z are passed on: a step of (3,
        // 4, 0) would otherwise give 0.6 instead of full input.
        toNext.y = 0.0f;
        m_dir = Helpers::HelperFunctions::NormalizeSafe(toNext, MIN_DIRECTION_LENGTH);
        return;
    }
    if (!slot)
    {
        return;
    }
    if (state == LevelState::Fighting)
    {
        // Arrived in a fight: once the slot is given up, a later update finds none and goes
        // looking for a hostile instead.
        self->ClearUnitGridSlot();
    }
    else if (state == LevelState::Preparing)
    {
        TurnToSlotHeading(slot->transform()->rotation());
    }
}

} // namespace Game
