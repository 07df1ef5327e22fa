// EnemyAttackTrigger: a contact volume on an enemy that hurts the player touching it, on entry and on
// every physics step it stays (the player's invulnerability paces the hits). Only the player is hurt,
// and only while the enemy itself lives.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace Engine
{
class Animator;
class Collider;
} // namespace Engine

namespace Game
{

class CharacterStatus;

class EnemyAttackTrigger final : public Engine::Behaviour
{
public:
    static constexpr const char* ATTACKING_PARAM = "isAttacking";

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerStay(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    // True when the other's character took the hit.
    bool ApplyDamage(Engine::Collider* other);

    Engine::Ref<Engine::Animator> m_animator; // optional

private:
    // The owner's status, or nullptr (logged once) when there is none or it is dead.
    CharacterStatus* LivingOwner();

    Engine::Ref<CharacterStatus> m_status;
    bool m_loggedNoStatus = false;
};

} // namespace Game
