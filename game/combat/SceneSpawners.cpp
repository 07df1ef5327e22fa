/*
 * Runs four independent scene components, each driven by its own updates. SingleSpawner keeps a
 * switched-off child as its pattern and replaces the copy once that is gone, while
 * DestroyOnChildrenDestroyed polls its child count. SequentialChildColliderEnabler walks a list
 * prepared at start, one enabled collider at a time. RangeToPlayerChecker compares distances each
 * update and switches its listed objects to match.
 */
#include "game/combat/SceneSpawners.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "game/level/LevelManager.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::SingleSpawner, "SingleSpawner");
TOLLBROOK_REGISTER_COMPONENT(Game::DestroyOnChildrenDestroyed, "DestroyOnChildrenDestroyed");
TOLLBROOK_REGISTER_COMPONENT(Game::SequentialChildColliderEnabler, "SequentialChildColliderEnabler");
TOLLBROOK_REGISTER_COMPONENT(Game::RangeToPlayerChecker, "RangeToPlayerChecker");

// ---- single spawner -------------------------------------------------------------------------

void SingleSpawner::Fields(Engine::FieldVisitor& f)
{
    f("m_childObjectToRespawn", m_childObjectToRespawn);
    f("m_respawnTimeSeconds", m_respawnTimeSeconds, Engine::FieldRanges::Seconds);
}

void SingleSpawner::OnCreate()
{
    if (Engine::GameObject* child = m_childObjectToRespawn.Get())
    {
        // The child serves only as the pattern for copies, so it is itself kept out of play.
        child->SetActive(false);
    }
    else
    {
        Engine::Log::Error("SingleSpawner '{0}': no child to respawn; it spawns nothing", name());
    }
}

void SingleSpawner::SpawnObject()
{
    Engine::GameObject* child = m_childObjectToRespawn.Get();
    if (!child)
    {
        return;
    }
    Engine::GameObject* copy = Engine::Instantiate(child, child->transform()->position(),
                                                   child->transform()->rotation(), transform());
    if (copy)
    {
        // The pattern was switched off in OnCreate, so the copy is switched on explicitly.
        copy->SetActive(true);
    }
    // A failed copy leaves this empty, and OnUpdate then tries again after the respawn time.
    m_object = copy;
}

void SingleSpawner::OnUpdate()
{
    // Starts the countdown only while the timer is Disabled; without that test it would restart
    // each update while the object is missing and never run out. With 5 s, the new copy comes
    // about 5 s after the loss is noticed.
    if (!m_object && m_timerRespawn.State() == Helpers::TimerState::Disabled)
    {
        m_timerRespawn.Start(m_respawnTimeSeconds);
    }
    m_timerRespawn.UpdateScaled();
    if (m_timerRespawn.Elapsed())
    {
        // Stopped before spawning so that the next loss can start a new countdown.
        m_timerRespawn.Stop();
        SpawnObject();
    }
}

// ---- container ------------------------------------------------------------------------------

void DestroyOnChildrenDestroyed::OnUpdate()
{
    // A container that has no children to begin with goes at its first update.
    if (transform()->childCount() == 0)
    {
        Engine::Object::Destroy(gameObject());
    }
}

// ---- sequential colliders -------------------------------------------------------------------

void SequentialChildColliderEnabler::Fields(Engine::FieldVisitor& f)
{
    f("m_delay", m_delay, Engine::FieldRanges::Seconds);
    f("m_colliders", m_colliders);
}

// Returns null both for an index outside the list and for an entry whose collider is gone.
Engine::Collider* SequentialChildColliderEnabler::Current() const
{
    return m_index >= 0 && m_index < static_cast<int>(m_colliderList.size())
               ? m_colliderList[static_cast<std::size_t>(m_index)].Get()
               : nullptr;
}

void SequentialChildColliderEnabler::OnStart()
{
    m_colliderList.clear();
    if (m_colliders.empty())
    {
        for (Engine::Collider* c : gameObject()->GetComponentsInChildren<Engine::Collider>(true))
        {
            m_colliderList.emplace_back(c);
        }
    }
    else
    {
        for (const Engine::Ref<Engine::Collider>& c : m_colliders)
        {
            // Empty entries are dropped here because the loop below uses each entry without a
            // check.
            if (c)
            {
                m_colliderList.push_back(c);
            }
        }
    }
    // All are switched off before the first is switched on, whatever state the scene gave them.
    // The list order is the order of enabling.
    for (const Engine::Ref<Engine::Collider>& c : m_colliderList)
    {
        c->SetEnabled(false);
    }
    m_index = 0;
    if (m_colliderList.empty())
    {
        m_done = true; // nothing to switch on
        return;
    }
    m_colliderList.front()->SetEnabled(true);
    m_timer.Start(m_delay);
}

void SequentialChildColliderEnabler::OnUpdate()
{
    if (m_done)
    {
        return;
    }
    m_timer.UpdateScaled();
    // The delay is a minimum: with 1 s, an object removed after 0.4 s still holds the next
    // collider back until 1 s has passed.
    if (!m_timer.Elapsed())
    {
        return;
    }
    const Engine::Collider* current = Current();
    if (current && current->gameObject())
    {
        return; // waits until the current one's object is removed
    }
    // Skips colliders that vanished before their turn: with three entries and the second gone, the
    // index moves from 0 straight to 2. When none is left the index equals the list size, and
    // Current returns null.
    for (++m_index; m_index < static_cast<int>(m_colliderList.size()); ++m_index)
    {
        if (Engine::Collider* next = Current())
        {
            next->SetEnabled(true);
            m_timer.Start(m_delay);
            return;
        }
    }
    m_timer.Stop();
    m_done = true;
}

// ---- range to the player --------------------------------------------------------------------

void RangeToPlayerChecker::Fields(Engine::FieldVisitor& f)
{
    f("m_maxRange", m_maxRange);
    f("m_objecsEnabledWhenInRange", m_objecsEnabledWhenInRange);
}

void RangeToPlayerChecker::CheckIsInRange()
{
    const LevelManager* level = LevelManager::Instance();
    const Engine::GameObject* player = level ? level->PlayerObject() : nullptr;
    if (!player)
    {
        if (!m_loggedNoPlayer)
        {
            m_loggedNoPlayer = true;
            Engine::Log::Error("RangeToPlayerChecker '{0}': no player; out of range", name());
        }
        // Having no player counts as out of range, so the loop below hides the objects instead of
        // leaving their last state.
        m_isInRange = false;
    }
    else
    {
        // Height counts in this distance, and the limit is exclusive: with a range of 5, a player
        // exactly 5 m away is out of range.
        m_isInRange = glm::distance(player->transform()->position(), transform()->position()) < m_maxRange;
    }
    for (const Engine::Ref<Engine::GameObject>& ref : m_objecsEnabledWhenInRange)
    {
        // SetActive is called only on a change, as this runs at each update.
        if (Engine::GameObject* go = ref.Get(); go && go->activeSelf() != m_isInRange)
        {
            go->SetActive(m_isInRange);
        }
    }
}

} // namespace Game
