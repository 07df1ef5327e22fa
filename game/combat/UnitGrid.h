// The formation of the player's fighting units: UnitGridSlot places below a UnitGrid, of which the
// first n are usable, n growing with the linked construction's upgrade level; and the UnitSpawner
// that fills free usable slots with new units at a fixed interval while the level is prepared.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Timer.h"

#include <vector>

namespace Game
{

class ConstructionTrigger;

class UnitGridSlot final : public Engine::Behaviour, public IUnitGridSlot
{
public:
    // Stores the unit and gives it this slot.
    void SetUnit(CharacterStatus* unit);
    void ClearUnit() override { m_unit.Reset(); }
    CharacterStatus* Unit() const { return m_unit.Get(); }
    // No unit, or its unit no longer exists.
    bool IsFree() const { return !m_unit; }

private:
    Engine::Ref<CharacterStatus> m_unit;
};

class UnitGrid final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override { FollowSite(); }

    // The first free and active slot in order, or nullptr.
    UnitGridSlot* GetNextFreeSlot() const;
    int GetNumFreeSlots() const;
    // Usable slots at that upgrade level: a level past the list uses its last entry, and never more
    // slots than there are.
    int SlotCountAt(int upgradeLevel) const;
    // Makes the first SlotCountAt(level) slots active and the others inactive when the level differs
    // from the one last applied; units in slots that close stay where they are.
    void ApplyUpgradeLevel(int upgradeLevel);

    Engine::Ref<ConstructionTrigger> m_constructionTrigger; // optional: without it, upgrade level 0
    std::vector<int> m_gridSlotsByUpgradeLevel;
    std::vector<Engine::Ref<UnitGridSlot>> m_slots; // found when created, inactive ones included
    int m_upgradeLevel = -1;

private:
    void FollowSite();
};

class UnitSpawner final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnEnable() override;
    void OnUpdate() override;

    float SpawnTimerProgress() const { return m_spawnTimer.Progress(); }
    const Helpers::Timer& SpawnTimer() const { return m_spawnTimer; }
    int UnitsSpawned() const { return m_unitsSpawned; }

    Engine::AssetRef<Engine::Template> m_unitTemplate; // root carries a CharacterStatus
    CharacterType m_unitType = CharacterType::PlayerUnit;
    Engine::Ref<UnitGrid> m_unitGrid;
    Engine::Ref<Engine::Transform> m_spawnPoint; // own transform unless set
    float m_spawnInterval = 2.0f;                // [s]

private:
    void Spawn(UnitGridSlot* slot);

    Helpers::Timer m_spawnTimer;
    int m_unitsSpawned = 0;
    bool m_loggedNoGrid = false;
    bool m_loggedNoLevel = false;
    bool m_loggedNoTemplate = false;
};

} // namespace Game
