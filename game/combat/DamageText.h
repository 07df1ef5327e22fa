// DamageText: a pooled floating number over a hit character ("-12"; a heal shows "+5"), handed
// back to its pool by the object's DestroyTimer.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/text/WorldText.h"
#include "helpers/core/ObjectHandle.h"
#include "helpers/core/Timer.h"

#include <string>
#include <vector>

namespace Engine
{
class Collider;
class MeshRenderer;
class Rigidbody;
} // namespace Engine

namespace Game
{

class GroundChecker;

class DamageText final : public Engine::Behaviour
{
public:
    // A number from the game manager's pool; nullptr for a damage of 0 or when the pool has none.
    static DamageText* Spawn(int damage, const Engine::Vec3& position, const Engine::Quat& rotation);
    // "-{amount}" for damage, "+{amount}" for a heal, abbreviated as gold amounts are.
    static std::string Label(int damage);
    void Create(const Helpers::ObjectHandle& handle, int damage);
    int Value() const { return m_value; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_text", m_text);
        f("m_rndSpawnPosRange", m_rndSpawnPosRange);
    }

    Engine::Ref<Engine::WorldText> m_text; // unset: the one on this object
    float m_rndSpawnPosRange = 0.3f;       // [m] random shift along world x

private:
    int m_value = 0;
};

// FadeAndDestroyOnGroundCollision: once its ground checker reports ground, the object fades out
// over m_duration and goes.
class FadeAndDestroyOnGroundCollision final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_duration", m_duration, Engine::FieldRanges::Seconds);
        f("m_kinematicOnDeath", m_kinematicOnDeath);
        f("m_disableCollidersOnDeath", m_disableCollidersOnDeath);
        f("m_objToDestroy", m_objToDestroy);
    }
    void OnCreate() override;
    void OnUpdate() override;
    bool IsFading() const { return m_timer.IsRunning(); }

    float m_duration = 1.5f; // [s, game time]
    bool m_kinematicOnDeath = false;
    bool m_disableCollidersOnDeath = false;
    Engine::Ref<Engine::GameObject> m_objToDestroy; // unset: this object

private:
    Engine::Ref<GroundChecker> m_groundChecker;
    std::vector<Engine::Ref<Engine::MeshRenderer>> m_renderers;
    Engine::Ref<Engine::Rigidbody> m_body;
    std::vector<Engine::Ref<Engine::Collider>> m_colliders;
    Helpers::Timer m_timer;
};

} // namespace Game
