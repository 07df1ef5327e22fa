/*
 * Launches a shot and ends it exactly once. Create must run after the body exists: it sets side
 * and damage, pushes the body and picks the collision layer. From then on a trigger contact, the
 * age counted in OnUpdate or the height tested in OnPhysicsStep leads to DestroyMe, which deals
 * the explosion, leaves the effect and removes the object. The flag m_ended is shared by all of
 * them and stops whatever still arrives afterwards.
 */
#include "game/combat/Projectile.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/characters/CharacterContext.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::Projectile, "Projectile");

// The direct damage is not a field: it stays 0 until Create sets it, and a shot with 0 damage
// still ends on a hostile contact without hurting by touch.
void Projectile::Fields(Engine::FieldVisitor& f)
{
    f("m_speed", m_speed);
    f("m_explosive", m_explosive);
    f("m_explosionMaxDamage", m_explosionMaxDamage, Engine::FieldRanges::Amount);
    f("m_explosionRange", m_explosionRange);
    f("m_particleOnDestroy", m_particleOnDestroy);
    f("m_attackerType", m_attackerType);
    f("m_lifetime", m_lifetime, Engine::FieldRanges::Seconds);
}

void Projectile::Create(const Engine::Vec3& dir, CharacterType attackerType, int damage)
{
    m_attackerType = attackerType;
    m_damage = damage;
    if (Engine::Rigidbody* body = gameObject()->GetComponent<Engine::Rigidbody>())
    {
        // The direction is not normalized, so its length scales the launch: at speed 10 a vector
        // of length 0.5 adds only 5 m/s.
        body->AddForce(dir * static_cast<float>(m_speed), Engine::ForceMode::VelocityChange);
    }
    // Stays null for attacker types not named below; such a shot keeps the layer it already has.
    const char* layer = nullptr;
    if (attackerType == CharacterType::Player || attackerType == CharacterType::PlayerUnit)
    {
        layer = "PlayerInteraction";
    }
    else if (attackerType == CharacterType::EnemyUnit)
    {
        layer = "TriggerForPlayerAndMinion";
    }
    if (layer)
    {
        // A negative index means the project has no layer of that name, and the current layer is
        // kept.
        if (const int l = Engine::Layers::NameToLayer(layer); l >= 0)
        {
            gameObject()->SetLayer(l);
        }
    }
}

void Projectile::OnTriggerEnter(Engine::Collider* other)
{
    if (m_ended || !other)
    {
        return;
    }
    Engine::GameObject* go = other->gameObject();
    if (Functions::IsTagHostile(m_attackerType, go->tag()))
    {
        // Only a character takes damage: a hostile tag without a status just ends the shot.
        if (CharacterStatus* target = go->GetComponentInParent<CharacterStatus>(); target && m_damage > 0)
        {
            target->TakeDamage(m_damage, transform()->position(), true, 0);
        }
        DestroyMe();
        return;
    }
    // The level's ground is its layer "Ground"; a piece tagged "Ground" counts too.
    const int groundLayer = Engine::Layers::NameToLayer("Ground");
    if (go->CompareTag("Ground") || (groundLayer >= 0 && go->layer() == groundLayer))
    {
        DestroyMe();
    }
}

void Projectile::OnUpdate()
{
    if (m_ended)
    {
        return;
    }
    m_age += Engine::Time::DeltaTime();
    if (m_age >= m_lifetime)
    {
        DestroyMe();
    }
}

void Projectile::OnPhysicsStep()
{
    if (m_ended)
    {
        return;
    }
    const ICharacterContext* context = ICharacterContext::Current();
    const float killY = context ? context->KillY() : ICharacterContext::DEFAULT_KILL_Y;
    if (transform()->position().y < killY)
    {
        DestroyMe();
    }
}

void Projectile::DestroyMe()
{
    if (m_ended)
    {
        return;
    }
    // Set before any damage is dealt, so a call that comes back here through TakeDamage returns at
    // once instead of exploding again.
    m_ended = true;
    const Engine::Rigidbody* body = gameObject()->GetComponent<Engine::Rigidbody>();
    const Engine::Vec3 p = body ? body->transform()->position() : transform()->position();
    // Reached by each way of ending, so an explosive shot also explodes when it times out or falls
    // below the kill height.
    if (m_explosive && m_explosionMaxDamage > 0)
    {
        const std::vector<CharacterType> types = Functions::GetHostileTypes(m_attackerType);
        if (!types.empty())
        {
            // Flat damage to every hostile unit in range; a unit still invulnerable from the
            // direct hit refuses it.
            for (const UnitHit& hit : Functions::FindUnitsInRange(types, p, m_explosionRange))
            {
                hit.unit->TakeDamage(m_explosionMaxDamage, p, true, 1);
            }
        }
    }
    if (const Engine::Template* effect = m_particleOnDestroy.Get())
    {
        // Parented to the scene and not to the shot, because the shot's object is destroyed right
        // after.
        Engine::Instantiate(*effect, p, Engine::Quat(1, 0, 0, 0), GameManager::CurrentSceneTransform());
    }
    Engine::Object::Destroy(gameObject());
}

} // namespace Game
