// What happens at a death: the player stops moving and fighting and sees the death window until
// a revive; a unit's body stays a few seconds, may drop loot, counts as a kill if it was an
// enemy, and goes.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "helpers/core/Timer.h"

namespace Engine
{
class Animator;
}

namespace Game
{
class CharacterInteractionTrigger;
class CharacterMovement;
class CharacterStatus;
class Resource;

class PlayerDeathHandler final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_animator", m_animator); }
    void OnStart() override;

    Engine::Ref<Engine::Animator> m_animator; // optional: gets "death" and "revive"

private:
    void OnDied();
    void OnRevivedCallback();

    Engine::Ref<CharacterStatus> m_status;
    Engine::Ref<CharacterMovement> m_movement;
    Engine::Ref<CharacterInteractionTrigger> m_interactionTrigger;
    Engine::Subscription m_deathSubscription;
    Engine::Subscription m_reviveSubscription;
};

class UnitDeathHandler final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_lootDropChance", m_lootDropChance);
        f("m_delayDestroyOnDeath", m_delayDestroyOnDeath, Engine::FieldRanges::Seconds);
    }
    void OnStart() override;
    void OnUpdate() override;

    // Draws r in [0, 1): true when r < chance, so a chance of 0 never drops and 1 always does.
    static bool RollsLoot(float chance);

    float m_lootDropChance = 1.0f;      // [0, 1]
    float m_delayDestroyOnDeath = 5.0f; // [s, game time]

private:
    Engine::Ref<CharacterStatus> m_status;
    Engine::Ref<Resource> m_resource;
    Helpers::Timer m_timer;
    Engine::Vec3 m_attackerPos{0.0f};
    Engine::Subscription m_deathSubscription;
};

} // namespace Game
