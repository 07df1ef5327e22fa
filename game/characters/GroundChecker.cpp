/*
 * Looks up the Ground layer once, then both collision callbacks apply the same layer test, so an
 * exit takes back what its enter added. Standing on two ground objects counts 2, and leaving one
 * still leaves the character grounded.
 */
#include "game/characters/GroundChecker.h"

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::GroundChecker, "GroundChecker");

void GroundChecker::OnCreate()
{
    m_groundLayer = Engine::Layers::NameToLayer("Ground");
}

void GroundChecker::OnCollisionEnter(const Engine::Collision& collision)
{
    if (m_useGroundChecker && collision.gameObject && collision.gameObject->layer() == m_groundLayer)
    {
        ++m_groundCollisionCount;
    }
}

void GroundChecker::OnCollisionExit(const Engine::Collision& collision)
{
    if (m_useGroundChecker && collision.gameObject && collision.gameObject->layer() == m_groundLayer)
    {
        --m_groundCollisionCount;
    }
}

} // namespace Game
