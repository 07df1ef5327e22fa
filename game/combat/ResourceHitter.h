// ResourceHitter: the hit box of a character's weapon. Its colliders (triggers) and its trail are
// live only in the middle of a swing; what they touch in that window is hit once: a resource
// piece breaks if it rests on the ground (the whole tree under InstantKill), a character hostile
// to the wielder takes the wielder's strength (its whole health under InstantKill). The buff effects of the
// weapon show while the wielder has the buff.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/LineRenderer.h"

#include <vector>

namespace Engine
{
class Collider;
class GameObject;
} // namespace Engine

namespace Game
{
class CharacterAnimator;
class CharacterStatus;
class CharacterTransform;

class ResourceHitter final : public Engine::Behaviour
{
public:
    static constexpr const char* HIT_ENEMY_SOUND = "player_hit_enemy_melee";

    bool IsWindowOpen() const { return m_windowOpen; }
    int EnemyHits() const { return m_enemyHits; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_charAnimator", m_charAnimator);
        f("m_charTransform", m_charTransform);
        f("m_charStatus", m_charStatus);
        f("m_minAttackTimeToHit", m_minAttackTimeToHit);
        f("m_maxAttackTimeToHit", m_maxAttackTimeToHit);
        f("m_enableOnInstaKill", m_enableOnInstaKill);
        f("m_enableOnSpeedBoost", m_enableOnSpeedBoost);
        f("m_enableOnSpin", m_enableOnSpin);
        f("m_trail", m_trail);
    }
    void OnCreate() override;
    void OnUpdate() override;
    void OnTriggerEnter(Engine::Collider* other) override;

    Engine::Ref<CharacterAnimator> m_charAnimator;   // unset: found below the wielder
    Engine::Ref<CharacterTransform> m_charTransform; // unset: the wielder's
    Engine::Ref<CharacterStatus> m_charStatus;       // unset: on this object or above
    float m_minAttackTimeToHit = 0.3f;               // [s] after the swing started
    float m_maxAttackTimeToHit = 0.6f;
    Engine::Ref<Engine::GameObject> m_enableOnInstaKill;
    Engine::Ref<Engine::GameObject> m_enableOnSpeedBoost;
    Engine::Ref<Engine::GameObject> m_enableOnSpin;
    // The weapon's own trail until weapon skins bring theirs; unset: the one on this object.
    Engine::Ref<Engine::TrailRenderer> m_trail;

private:
    Engine::Vec3 AttackerPosition() const;
    void SetWindow(bool open);

    std::vector<Engine::Ref<Engine::Collider>> m_colliders;
    bool m_windowOpen = false;
    bool m_windowApplied = false;
    bool m_lastApplied = false;
    bool m_warnedNoResource = false;
    int m_enemyHits = 0;
};

} // namespace Game
