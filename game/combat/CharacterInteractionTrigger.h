// CharacterInteractionTrigger: a trigger volume around a fighting character. What enters or
// stays in it and may be attacked starts a melee swing, or, for a ranged trigger, becomes a
// target of the next shot, which is aimed for a moment (the shooter facing its target) and fired.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"

#include <vector>

namespace Engine
{
class Collider;
class ParticleSystem;
class Transform;
} // namespace Engine

namespace Game
{
class CharacterAnimator;
class CharacterMovement;
class CharacterStatus;
class CharacterTransform;
class GameManagerData;

enum class CharacterInteractionTriggerType : int
{
    Melee = 0,
    Range = 1
};
TOLLBROOK_ENUM(CharacterInteractionTriggerType, {"Melee", 0}, {"Range", 1})

class CharacterInteractionTrigger final : public Engine::Behaviour
{
public:
    static constexpr const char* SHOOT_TRIGGER = "shoot";

    bool IsAllowedToAttack(Engine::Collider* other) const;
    void Attack(Engine::Collider* other);
    // Looks along the planar direction from the owner to the target's centre point.
    Engine::Quat GetRotationToCharacter(const CharacterStatus& target) const;

    bool ShotInProgress() const { return m_shotInProgress; }
    CharacterStatus* CurrentTarget() const { return m_currentTargetEnemy.Get(); }
    int ShotsFired() const { return m_shotsFired; }
    CharacterStatus* Owner() const { return m_charStatus.Get(); }
    // The configuration this trigger reads: the game manager's unless set (tests).
    void UseData(const GameManagerData* data) { m_dataOverride = data; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnTriggerEnter(Engine::Collider* other) override { OnContact(other); }
    void OnTriggerStay(Engine::Collider* other) override { OnContact(other); }

    CharacterInteractionTriggerType m_type = CharacterInteractionTriggerType::Melee;
    float m_rangeAttackDelay = 0.5f; // [s, game time] aiming before a shot
    bool m_setShootDirectionYZero = false;
    Engine::Ref<Engine::ParticleSystem> m_shootParticle;
    Engine::Ref<CharacterAnimator> m_charAnimator;
    Engine::Ref<CharacterMovement> m_charMovement;
    Engine::Ref<CharacterTransform> m_charTransform;
    Engine::AssetRef<Engine::Template> m_projectileTemplate;
    Engine::Ref<Engine::Transform> m_projectileSpawnPoint;

private:
    void OnContact(Engine::Collider* other);
    CharacterStatus* ChooseTarget();
    Engine::Routine ShotRoutine(Engine::Ref<CharacterStatus> target);
    void Fire(CharacterStatus& target);

    const GameManagerData* m_dataOverride = nullptr;
    bool m_shotInProgress = false;
    int m_shotsFired = 0;
    Engine::Ref<CharacterStatus> m_charStatus;
    Engine::Ref<CharacterStatus> m_currentTargetEnemy;
    std::vector<Engine::Ref<CharacterStatus>> m_enemiesInRange;
};

} // namespace Game
