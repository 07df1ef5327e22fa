// LootHolder: what a character carries. The counts per loot type are the authority; the visible
// stack on the character's back shows at most m_maxLootCount items of them, in columns along the
// stack base's -X. The player's holder is also what the save reads and writes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "game/save/SaveDataHost.h"

#include <array>
#include <optional>
#include <vector>

namespace Engine
{
class GameObject;
class Transform;
} // namespace Engine

namespace Game
{

class CharacterStatus;
class ICharacterInput;
class Loot;
class GameManagerData;

// What a minion's holder asks of its owner: the loot type its miner farms (none: it takes nothing).
class IFarmLootTypeSource
{
public:
    virtual ~IFarmLootTypeSource() = default;
    virtual std::optional<LootType> FarmLootType() const = 0;
};

class LootHolder final : public Engine::Behaviour, public ISavePlayerLootHolder
{
public:
    static constexpr std::size_t TYPE_COUNT = static_cast<std::size_t>(LootType::Count);

    // Credits up to `count` units and returns how many were credited.
    int AddLoot(LootType lootType, int count, bool feedback,
                std::optional<Engine::Vec3> lootSpawnPos = std::nullopt,
                std::optional<Engine::Quat> lootSpawnRotation = std::nullopt, bool addToStack = true,
                bool ignoreLimit = false);
    void CollectLootObject(Loot* loot);
    // Pays `count` units out towards parent's position + targetPosLocal (a world point without a
    // parent). The caller checked that the holder owns enough; the count never goes below 0.
    void RemoveLoot(LootType lootType, int count, const Engine::Vec3& targetPosLocal,
                    Engine::Transform* parent);

    int GetLootCount(LootType lootType) const;
    int GetLootCountOnStack(LootType lootType) const;
    bool HasReachedCapacity(LootType lootType) const;
    bool IsStackFull() const { return static_cast<int>(m_lootStack.size()) >= m_maxLootCount; }
    Engine::Vec3 GetNextLootPos(std::size_t currentStackCount) const;
    void PushBackLootObject(Loot* loot, const Engine::Vec3& pos, bool spawnFeedback, float delay);
    void RemoveLootObject(Loot* loot, const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                          float delay);
    // An item destroyed while it still names this holder leaves the stack.
    void OnLootDestroyed(Loot* loot);

    const std::vector<Engine::Ref<Loot>>& LootStack() const { return m_lootStack; }
    bool IsInitialized() const { return m_isInitialized; }
    bool IsPlayer() const { return m_isPlayer; }
    Engine::Transform* LootParent() const { return m_lootParentTrans.Get(); }
    CharacterStatus* Owner() const { return m_charStatus.Get(); }

    // The configuration this holder reads: the game manager's unless set (tests).
    void UseData(const GameManagerData* data) { m_dataOverride = data; }

    // ISavePlayerLootHolder
    int GetLootCount(int lootType) const override;
    void GetStackLootTypes(std::vector<int32_t>& out) const override;
    void AddLoot(int lootType, int count) override;
    void RemoveLoot(int lootType, int count) override;

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerStay(Engine::Collider* other) override;

    // ---- editor-set ----
    float m_maxStackHeight = 1.0f; // [m] a column ends with the first item whose top passes it
    int m_maxLootCount = 15;
    float m_removeLootDelay = 0.3f; // [s] between successive departures of one operation
    int m_maxLootToSpawnOnRemove = 10;
    Engine::Ref<Engine::Transform> m_lootParentTrans;
    Engine::Ref<CharacterStatus> m_charStatus;
    Engine::Ref<Engine::GameObject> m_inventoryFullIndicator;

private:
    const GameManagerData& Data() const;
    bool OwnerDead() const;
    int Capacity() const;
    void FirstFrame();
    void RestoreSavedStack();
    void TryCollect(Engine::Collider* other);
    std::optional<LootType> MinionFarmType() const;
    void MinionSweep();
    void PruneStack();

    std::vector<Engine::Ref<Loot>> m_lootStack; // bottom first
    std::array<int, TYPE_COUNT> m_lootTypeCounts{};
    bool m_isInitialized = false;
    bool m_isPlayer = false;
    LootType m_levelLootType = LootType::Wood;
    const GameManagerData* m_dataOverride = nullptr;
};

} // namespace Game
