// Generic scene pieces of the levels: a copy of a child that grows back some time after it is gone,
// a container that removes itself once emptied, colliders switched on one after another as each
// one's object is removed, and objects shown only while the player is near.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "helpers/core/Timer.h"

#include <vector>

namespace Engine
{
class Collider;
}

namespace Game
{

class SingleSpawner final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override { SpawnObject(); }
    void OnUpdate() override;
    void SpawnObject();

    Engine::GameObject* Current() const { return m_object.Get(); }

    Engine::Ref<Engine::GameObject> m_childObjectToRespawn;
    float m_respawnTimeSeconds = 5.0f; // [s, game time]

private:
    Engine::Ref<Engine::GameObject> m_object;
    Helpers::Timer m_timerRespawn;
};

class DestroyOnChildrenDestroyed final : public Engine::Behaviour
{
public:
    void OnUpdate() override;
};

class SequentialChildColliderEnabler final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;
    bool IsDone() const { return m_done; }
    int Index() const { return m_index; }

    float m_delay = 1.0f;                                   // [s, game time]
    std::vector<Engine::Ref<Engine::Collider>> m_colliders; // empty: all on and below the object

private:
    Engine::Collider* Current() const;

    int m_index = 0;
    Helpers::Timer m_timer;
    std::vector<Engine::Ref<Engine::Collider>> m_colliderList;
    bool m_done = false;
};

class RangeToPlayerChecker final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override { CheckIsInRange(); }
    void OnUpdate() override { CheckIsInRange(); }
    void CheckIsInRange();
    bool IsInRange() const { return m_isInRange; }

    float m_maxRange = 5.0f; // [m]
    std::vector<Engine::Ref<Engine::GameObject>> m_objecsEnabledWhenInRange;

private:
    bool m_isInRange = false;
    bool m_loggedNoPlayer = false;
};

} // namespace Game
