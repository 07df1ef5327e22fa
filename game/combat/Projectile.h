// Projectile: a shot body with a trigger volume. It flies from the velocity change it is given,
// hurts the first hostile character it touches, ends on the ground, and may explode where it
// ends. A shot that meets neither ends below the level's kill height or after its lifetime.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"

namespace Game
{

class Projectile final : public Engine::Behaviour
{
public:
    void Create(const Engine::Vec3& dir, CharacterType attackerType, int damage);
    // Explodes if explosive, leaves its effect, and goes (once).
    void DestroyMe();
    bool HasEnded() const { return m_ended; }
    CharacterType AttackerType() const { return m_attackerType; }
    int Damage() const { return m_damage; }

    void Fields(Engine::FieldVisitor& f) override;
    void OnUpdate() override;
    void OnPhysicsStep() override;
    void OnTriggerEnter(Engine::Collider* other) override;

    int m_speed = 10; // [m/s] launch speed
    bool m_explosive = false;
    int m_explosionMaxDamage = 10;
    float m_explosionRange = 10.0f; // [m]
    Engine::AssetRef<Engine::Template> m_particleOnDestroy;
    float m_lifetime = 10.0f; // [s, game time]

private:
    CharacterType m_attackerType = CharacterType::None;
    int m_damage = 0;
    float m_age = 0.0f;
    bool m_ended = false;
};

} // namespace Game
