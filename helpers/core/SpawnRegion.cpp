/*
 * Keeps a timed supply of template copies coming inside a box. OnStart starts the timer with a
 * first delay, and OnUpdate then advances it, drops objects that are gone from the living list,
 * and pauses or resumes it around the object limit. Once the timer has elapsed below the limit,
 * OnUpdate restarts it and calls Spawn, which picks a template and a point. Spawn adds its copy to
 * the same list that the next update counts.
 */
#include "helpers/core/SpawnRegion.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::SpawnRegion, "SpawnRegion");

void SpawnRegion::Fields(Engine::FieldVisitor& f)
{
    f("m_templates", m_templates);
    f("m_spawnParent", m_spawnParent);
    f("m_useSpawnRotation", m_useSpawnRotation);
    f("m_order", m_order);
    f("m_firstSpawnDelayMin", m_firstSpawnDelayMin, Engine::FieldRanges::Seconds);
    f("m_firstSpawnDelayMax", m_firstSpawnDelayMax, Engine::FieldRanges::Seconds);
    f("m_spawnDelayMin", m_spawnDelayMin, Engine::FieldRanges::Seconds);
    f("m_spawnDelayMax", m_spawnDelayMax, Engine::FieldRanges::Seconds);
    f("m_objectLimit", m_objectLimit);
    f("m_unscaledTime", m_unscaledTime);
    f("m_collider", m_collider);
}

void SpawnRegion::OnCreate()
{
    if (!m_collider)
    {
        m_collider = gameObject()->GetComponent<Engine::BoxCollider>();
    }
    if (!m_spawnParent)
    {
        m_spawnParent = transform();
    }
}

void SpawnRegion::OnStart()
{
    m_timer.Start(Engine::Random::Range(m_firstSpawnDelayMin, m_firstSpawnDelayMax));
}

void SpawnRegion::OnUpdate()
{
    if (m_unscaledTime)
    {
        m_timer.UpdateUnscaled();
    }
    else
    {
        m_timer.UpdateScaled();
    }
    // Gone objects must leave the list before its size is compared with the limit, or they would
    // keep holding places.
    std::erase_if(m_spawnedObjects, [](const Engine::Ref<Engine::GameObject>& o) { return !o; });
    const bool atLimit = m_objectLimit > 0 && static_cast<int>(m_spawnedObjects.size()) >= m_objectLimit;
    if (m_objectLimit > 0)
    {
        // An elapsed timer is paused too. After Unpause it is Running again, so the earliest spawn
        // is one update after a place comes free.
        if (atLimit && (m_timer.IsRunning() || m_timer.Elapsed()))
        {
            m_timer.Pause();
        }
        else if (!atLimit && m_timer.State() == TimerState::Paused)
        {
            m_timer.Unpause();
        }
    }
    if (m_timer.Elapsed() && !atLimit && !m_templates.empty())
    {
        // Restarting before Spawn means an attempt that yields no copy still waits a full new
        // delay instead of repeating every frame.
        m_timer.Start(Engine::Random::Range(m_spawnDelayMin, m_spawnDelayMax));
        Spawn();
    }
}

void SpawnRegion::Spawn()
{
    // OnUpdate calls this only with a non-empty list, so the modulo below has no zero divisor.
    // With three templates in order, -1 gives 0, then 1, 2 and (2 + 1) % 3 = 0.
    const int count = static_cast<int>(m_templates.size());
    // In order, the one after the last used, back to the first after the end.
    const int index = m_order == SpawnOrderType::InOrder ? (m_lastSpawnedTemplateIdx + 1) % count
                                                         : Engine::Random::Range(0, count);
    const Engine::Template* t = m_templates[static_cast<std::size_t>(index)].Get();
    if (!t)
    {
        return;
    }
    // Only x and z are drawn from the box; the height stays that of this object. Without a box the
    // copy lands exactly on this object's position.
    Engine::Vec3 at = transform()->position();
    if (const Engine::BoxCollider* box = m_collider.Get())
    {
        const Engine::Bounds bounds = box->bounds();
        at.x = Engine::Random::Range(bounds.min().x, bounds.max().x);
        at.z = Engine::Random::Range(bounds.min().z, bounds.max().z);
    }
    Engine::GameObject* copy = Engine::Instantiate(*t, m_spawnParent.Get());
    if (!copy)
    {
        return;
    }
    copy->transform()->SetPosition(at);
    if (m_useSpawnRotation)
    {
        copy->transform()->SetRotation(transform()->rotation());
    }
    m_spawnedObjects.emplace_back(copy);
    m_lastSpawnedTemplateIdx = index;
}

} // namespace Helpers
