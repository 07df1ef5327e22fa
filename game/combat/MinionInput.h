// MinionInput: the walking direction of a loot miner's worker. It goes home when it carries more
// than a share of the miner's capacity, else to the nearest loose loot of its kind, else to a random
// resource of its kind in reach, else home; each option counts only with a complete path. A target
// it makes no progress towards for a while is given up. The miner is reached through ILootMiner
// until the loot miners land (LootMinerStandIn meanwhile).
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/navigation/NavMesh.h"
#include "game/characters/ICharacterInput.h"
#include "game/core/GameTypes.h"
#include "game/loot/LootHolder.h"
#include "helpers/core/Timer.h"

#include <optional>
#include <vector>

namespace Game
{

class Loot;
class Resource;

// What a minion reads of its loot miner.
class ILootMiner
{
public:
    virtual ~ILootMiner() = default;
    virtual LootType FarmLootType() const = 0;
    // The stored count equals the current level's capacity.
    virtual bool IsFull() const = 0;
    virtual int CurrentCapacity() const = 0;
    virtual Engine::Vec3 MinionWalkTargetPoint() const = 0;
    virtual int MinionLootValueAdd() const = 0;
};

class MinionInput final : public ICharacterInput, public IFarmLootTypeSource
{
public:
    void Create(ILootMiner* lootMiner);

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void UpdateInput() override;
    Engine::Vec2 GetInputVector() override { return {m_dir.x, m_dir.z}; }

    // IFarmLootTypeSource: the miner's type; none without a miner.
    std::optional<LootType> FarmLootType() const override;

    bool SetTargetPosition(const Engine::Vec3& target, float pendingWaitDuration);
    // Idle loot of the farm type closer than range, farthest first.
    std::vector<Loot*> FindLootInRange(float range) const;
    Resource* FindNextResource() const;
    void ClearTarget();

    bool HasTarget() const { return m_targetPosValid; }
    const Engine::Vec3& TargetPos() const { return m_targetPos; }
    bool IsWaiting() const { return m_waitTimer.IsRunning(); }

    float m_epsilon = 0.3f; // [m]
    float m_waitDurationFarmResource = 1.0f;
    float m_waitDurationCollectLoot = 0.0f;
    float m_waitDurationAtCamp = 1.0f;
    float m_maxLootSearchRange = 10.0f;
    float m_maxResourceSearchRange = 50.0f;
    float m_minLootCountPercentageToGoBackToCamp = 0.5f;
    float m_maxDurationStandingStill = 5.0f; // [s]

private:
    static constexpr int PATH_AREA_MASK = Engine::NavMesh::ALL_AREAS;

    bool Ready();
    void ChooseTarget();
    void FollowPath();
    Engine::Vec3 Position() const { return transform()->position(); }

    ILootMiner* m_lootMiner = nullptr;
    Engine::Ref<Engine::Behaviour> m_lootMinerObject; // tells when the miner is gone
    Engine::Ref<LootHolder> m_lootHolder;
    Engine::Vec3 m_dir{0.0f};
    Helpers::Timer m_waitTimer;
    float m_pendingWaitDuration = 0.0f;
    std::vector<Engine::Ref<Loot>> m_lootToCollect;
    Engine::Vec3 m_targetPos{0.0f};
    bool m_targetPosValid = false;
    std::optional<Engine::NavMeshPath> m_path;
    int m_pathCornerIndex = -1;
    Helpers::Timer m_standStillTimer;
    Engine::Vec3 m_standStillPos{0.0f};
    Engine::Vec3 m_lastPos{0.0f};
    bool m_loggedMissing = false;
};

} // namespace Game
