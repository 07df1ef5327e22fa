// UnitInput: the walking direction of a fighting unit or an enemy. A unit holding a formation slot
// walks to it and, while the level is prepared, turns to the slot's heading (in a fight it leaves the
// slot on arrival); otherwise, in a fight, it walks to a point short of the nearest hostile within
// its aggro range. Paths come from the navigation mesh and are kept while the target stays put.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/navigation/NavMesh.h"
#include "game/characters/ICharacterInput.h"

#include <cstdint>
#include <optional>

namespace Engine
{
class Rigidbody;
}

namespace Game
{

class CharacterStatus;
class CharacterTransform;

class UnitInput final : public ICharacterInput
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void UpdateInput() override;

    Engine::Vec2 GetInputVector() override { return {m_dir.x, m_dir.z}; }
    // Plans a path to target unless the current one already ends within m_epsilon of it; true when
    // the unit has a path afterwards.
    bool SetTargetPosition(const Engine::Vec3& target);
    // The hostile the unit goes for now, or nullptr (in a fight only).
    CharacterStatus* FindTarget() const;
    bool HasPath() const { return m_path.has_value(); }
    const Engine::Vec3& TargetPos() const { return m_targetPos; }

    // Scans of the unit list and path searches since start, for the benchmark.
    static std::int64_t TargetScanCount();

    float m_minDistanceToTarget = 3.0f; // [m]
    float m_aggroRange = 10.0f;         // [m]
    float m_epsilon = 1.0f;             // [m]

private:
    Engine::Vec3 Position() const;
    void TurnToSlotHeading(const Engine::Quat& slotRotation);

    Engine::Vec3 m_dir{0.0f};
    Engine::Ref<CharacterStatus> m_charStatus;
    Engine::Ref<CharacterTransform> m_charTransform;
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
    std::optional<Engine::NavMeshPath> m_path;
    int m_pathCornerIndex = 0;
    Engine::Vec3 m_targetPos{0.0f};
    bool m_noLevel = false; // logged at start; the unit stands
};

} // namespace Game
