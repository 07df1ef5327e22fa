// Stand-in for a loot miner's camp until the loot miners land: it offers what a minion reads of its
// miner (farm loot type, full, current capacity, walk-target point, minion loot value add), makes its
// minions from a template at start, and takes the farm loot of each minion that comes home.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/combat/MinionInput.h"

#include <vector>

namespace Game
{

class LootMinerStandIn final : public Engine::Behaviour, public ILootMiner
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;

    LootType FarmLootType() const override { return m_farmLootType; }
    bool IsFull() const override { return m_stored >= m_capacity; }
    int CurrentCapacity() const override { return m_capacity; }
    Engine::Vec3 MinionWalkTargetPoint() const override;
    int MinionLootValueAdd() const override { return m_minionLootValueAdd; }

    // Takes the farm loot the holder carries, up to the free capacity; returns the units taken.
    int TakeDelivery(LootHolder& holder);
    int Stored() const { return m_stored; }
    void Empty() { m_stored = 0; }
    const std::vector<Engine::Ref<MinionInput>>& Minions() const { return m_minions; }
    // Adds a minion made elsewhere (tests).
    void AddMinion(MinionInput* minion);

    LootType m_farmLootType = LootType::Wood;
    int m_capacity = 10;
    int m_minionLootValueAdd = 0;
    Engine::Ref<Engine::Transform> m_minionWalkTargetPoint; // own transform unless set
    Engine::AssetRef<Engine::Template> m_minionTemplate;    // optional
    int m_minionCount = 0;
    float m_deliveryRange = 1.5f; // [m] around the walk-target point

private:
    std::vector<Engine::Ref<MinionInput>> m_minions;
    int m_stored = 0;
};

} // namespace Game
