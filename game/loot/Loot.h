// Loot: one physical piece of loot in a level (a log, a stone, a coin, a gold bar). It lies in the
// world until a holder picks it up, flies to its slot on the holder's stack and rides there, then
// flies to a consumer and goes back to its pool. The counts live in the holder, not here.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "helpers/core/ObjectHandle.h"
#include "helpers/core/Timer.h"

#include <optional>
#include <string>

namespace Engine
{
class BoxCollider;
class Rigidbody;
class Transform;
} // namespace Engine

namespace Helpers
{
class FakeChild;
}

namespace Game
{

class LootHolder;
class RigidbodyDisablerBase;

enum class LootState : int
{
    Idle = 0,     // in the world, a physics body, collectable after the collect delay
    Held = 1,     // on a holder's stack
    Consumed = 2, // flying to a consumer, gone on arrival
    Frozen = 3    // placed, neither collectable nor simulated
};
TOLLBROOK_ENUM(LootState, {"Idle", 0}, {"Held", 1}, {"Consumed", 2}, {"Frozen", 3})

class Loot final : public Engine::Behaviour
{
public:
    static constexpr float EPSILON = 0.5f; // [m^2] arrival threshold on the squared distance

    // (Re)starts an item just taken from its pool: Idle, physics on, `force` as an impulse.
    void Create(const Helpers::ObjectHandle& handle, const Engine::Vec3& force, int lootValue);
    // Leaves the level and goes back to the pool (or is destroyed when placed in a scene). Once.
    void DestroyMe();
    void SetLootHolder(LootHolder* holder, bool spawnFeedback);
    void SetTargetPosition(const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                           bool destroyOnTargetPosReached, float delay);
    void SetTargetPositionInstant(const Engine::Vec3& targetPosLocal, Engine::Transform* parent,
                                  bool destroyOnTargetPosReached);
    // Flies to a consumer's point and is gone on arrival; consumers pass a world point, no parent.
    void Consume(const Engine::Vec3& targetPosLocal, Engine::Transform* parent, float delay);
    void SetStateFrozen();
    void SetStateIdle();
    bool CanBeCollectedNow() const;

    float GetHeight() const { return m_stackHeight; }
    float GetDepth() const { return m_stackDepth; }
    bool IsRigidbodyDisabled() const;
    Engine::Vec3 Position() const;
    LootState State() const { return m_state; }
    LootHolder* Holder() const;
    Helpers::FakeChild* GetFakeChild() const;
    bool IsDestroyed() const { return m_destroyed; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // ---- editor-set ----
    LootType m_lootType = LootType::Wood;
    int m_lootValue = 1;            // the amount credited, once collected; 1 once consumed
    float m_speed = 5.0f;           // approach rate [1/s] while held
    float m_speedOnConsumed = 5.0f; // approach rate [1/s] while consumed
    float m_collectDelay = 1.0f;    // [s, game time] after creation or the last return to Idle
    float m_stackHeight = 0.25f;    // [m] one item's height in a stack column
    float m_stackDepth = 0.25f;     // [m] one item's depth; columns are spaced by the deepest
    bool m_visibleInLootStack = true;
    bool m_flyToUI = false;
    std::string m_collectSoundId = "loot_collect_wood";
    std::string m_buildSoundId = "loot_build";

private:
    void SetCollidersEnabled(bool enabled);
    void OnArrived();
    class CharacterStatus* OwnerAbove(LootHolder* holder) const;

    LootState m_state = LootState::Idle;
    Engine::Ref<Helpers::FakeChild> m_fakeChild;
    Engine::Ref<LootHolder> m_holder;
    Engine::Ref<LootHolder> m_prevHolder;
    Engine::Ref<Engine::BoxCollider> m_collider;
    Engine::Ref<Engine::Transform> m_targetParent;
    Engine::Vec3 m_targetPosLocal{0.0f};
    Engine::Quat m_targetRotationLocal{1.0f, 0.0f, 0.0f, 0.0f};
    Engine::Ref<Engine::Rigidbody> m_rigidbody;
    double m_timeCreated = 0.0; // [s, game time]
    bool m_destroyOnTargetPosReached = false;
    bool m_targetPosReached = false;
    bool m_spawnFeedback = false;
    Helpers::Timer m_delayMoveTimer;
    Engine::Ref<Engine::Behaviour> m_rigidbodyDisabler;
    Engine::Vec3 m_localScaleDefault{1.0f};
    std::optional<Helpers::ObjectHandle> m_handle; // none for an item placed in a scene
    bool m_destroyed = false;
    bool m_registered = false;
};

// Places one item of its type in a level on the first frame after the game is initialised, then
// removes itself.
class LootSpawnPoint final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lootType", m_lootType);
        f("m_lootValue", m_lootValue);
    }
    void OnUpdate() override;

    LootType m_lootType = LootType::Wood;
    int m_lootValue = 1;

private:
    bool m_done = false;
};

} // namespace Game
