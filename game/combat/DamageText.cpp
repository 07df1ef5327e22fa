/*
 * Shows pooled numbers for damage and healing, and lets landed objects fade away. Spawn draws an
 * object from the game manager's pool and Create fills it, passing the pool handle on to the
 * object's DestroyTimer, which hands it back. The ground-collision component works independently:
 * OnCreate gathers the parts it will change, and OnUpdate drives them from one timer that runs
 * from the first grounded frame to the destruction of the target.
 */
#include "game/combat/DamageText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/characters/GroundChecker.h"
#include "game/core/GameManager.h"
#include "helpers/core/DestroyTimer.h"
#include "helpers/core/HelperFunctions.h"
#include "helpers/core/ObjectPool.h"

#include <cstdlib>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::DamageText, "DamageText");
TOLLBROOK_REGISTER_COMPONENT(Game::FadeAndDestroyOnGroundCollision, "FadeAndDestroyOnGroundCollision");

DamageText* DamageText::Spawn(int damage, const Engine::Vec3& position, const Engine::Quat& rotation)
{
    if (damage == 0)
    {
        return nullptr;
    }
    // A missing game manager is treated like a missing pool: no number appears and the caller gets
    // nullptr.
    const GameManager* gm = GameManager::Instance();
    Helpers::ObjectPool* pool = gm ? gm->DamageTextPool() : nullptr;
    if (!pool)
    {
        return nullptr;
    }
    Helpers::ObjectHandle handle = pool->AcquireObject(position, rotation);
    Engine::GameObject* go = handle.obj.Get();
    DamageText* text = go ? go->GetComponent<DamageText>() : nullptr;
    if (!text)
    {
        return nullptr;
    }
    text->Create(handle, damage);
    return text;
}

std::string DamageText::Label(int damage)
{
    // Widened before the sign is dropped, because the absolute value of the lowest int,
    // 2147483648, does not fit in an int.
    const long long amount = std::llabs(static_cast<long long>(damage));
    // Appended, not "+" + std::string: GCC 12 at -O2 raises a false -Wrestrict inside
    // std::string's operator+ for a literal in front of a temporary (GCC bug 105329).
    return std::string(damage < 0 ? "+" : "-")
        .append(Helpers::HelperFunctions::FormatIdleGameGold(static_cast<double>(amount), true));
}

void DamageText::Create(const Helpers::ObjectHandle& handle, int damage)
{
    m_value = damage;
    if (Helpers::DestroyTimer* timer = gameObject()->GetComponent<Helpers::DestroyTimer>())
    {
        // The handle goes in before the timer starts, so a started timer already knows which
        // pooled object it has to return.
        timer->CreateWithObjectHandle(handle);
        timer->StartTimer();
    }
    const float shift = Engine::Random::Range(-m_rndSpawnPosRange, m_rndSpawnPosRange);
    transform()->SetPosition(transform()->position() + Engine::Vec3(shift, 0.0f, 0.0f));
    Engine::WorldText* text = m_text ? m_text.Get() : gameObject()->GetComponent<Engine::WorldText>();
    if (text)
    {
        text->SetText(Label(damage));
    }
}

void FadeAndDestroyOnGroundCollision::OnCreate()
{
    m_groundChecker = gameObject()->GetComponentInChildren<GroundChecker>(true);
    for (Engine::MeshRenderer* r : gameObject()->GetComponentsInChildren<Engine::MeshRenderer>(true))
    {
        m_renderers.emplace_back(r);
    }
    m_body = gameObject()->GetComponent<Engine::Rigidbody>();
    // Colliders come from this object alone, while renderers are also taken from its children; a
    // child's collider therefore stays enabled after landing.
    for (Engine::Collider* c : gameObject()->GetComponents<Engine::Collider>())
    {
        m_colliders.emplace_back(c);
    }
    if (!m_objToDestroy)
    {
        m_objToDestroy = gameObject();
    }
}

void FadeAndDestroyOnGroundCollision::OnUpdate()
{
    const GroundChecker* ground = m_groundChecker.Get();
    // Testing both timer states makes the landing steps run once per fade, although the checker
    // may report ground on every frame.
    if (ground && ground->IsGrounded() && !m_timer.IsRunning() && !m_timer.Elapsed())
    {
        m_timer.Start(m_duration);
        if (Engine::Rigidbody* body = m_body.Get())
        {
            // The flag is written as it stands, so the default false also turns a kinematic body
            // dynamic.
            body->SetKinematic(m_kinematicOnDeath);
        }
        if (m_disableCollidersOnDeath)
        {
            for (const Engine::Ref<Engine::Collider>& c : m_colliders)
            {
                if (Engine::Collider* collider = c.Get())
                {
                    collider->SetEnabled(false);
                }
            }
        }
    }
    m_timer.UpdateScaled();
    // The elapsed state is included so that the frame on which the timer ends still writes its
    // alpha.
    if (m_timer.IsRunning() || m_timer.Elapsed())
    {
        // Progress 0.25 gives alpha 0.75, and full progress gives 0.
        const float alpha = 1.0f - m_timer.Progress();
        for (const Engine::Ref<Engine::MeshRenderer>& r : m_renderers)
        {
            if (Engine::MeshRenderer* renderer = r.Get())
            {
                Engine::Material* m = renderer->material();
                Engine::Color c = m->color();
                c.a = alpha;
                m->SetColor(c);
            }
        }
    }
    if (m_timer.Elapsed())
    {
        m_timer.Stop();
        if (Engine::GameObject* go = m_objToDestroy.Get())
        {
            Engine::Object::Destroy(go);
        }
    }
}

} // namespace Game
