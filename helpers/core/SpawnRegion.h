// SpawnRegion: spawns copies of its templates at random points of its box volume, after a first
// delay and then at random intervals, up to a number alive at once (its clock stands while the limit
// is reached and goes on, keeping the time counted, when one is gone).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "helpers/core/Timer.h"

#include <vector>

namespace Engine
{
class BoxCollider;
}

namespace Helpers
{

enum class SpawnOrderType : int
{
    Random = 0,
    InOrder = 1
};
TOLLBROOK_ENUM(SpawnOrderType, {"Random", 0}, {"InOrder", 1})

class SpawnRegion final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    std::size_t LivingCount() const { return m_spawnedObjects.size(); }
    const Timer& SpawnTimer() const { return m_timer; }
    int LastSpawnedTemplateIndex() const { return m_lastSpawnedTemplateIdx; }

    std::vector<Engine::AssetRef<Engine::Template>> m_templates;
    Engine::Ref<Engine::Transform> m_spawnParent; // own transform if unset
    bool m_useSpawnRotation = false;
    SpawnOrderType m_order = SpawnOrderType::Random;
    float m_firstSpawnDelayMin = 2.0f, m_firstSpawnDelayMax = 5.0f;
    float m_spawnDelayMin = 2.0f, m_spawnDelayMax = 5.0f;
    int m_objectLimit = 0; // 0: no limit
    bool m_unscaledTime = false;
    Engine::Ref<Engine::BoxCollider> m_collider; // own if unset

private:
    void Spawn();

    Timer m_timer;
    int m_lastSpawnedTemplateIdx = -1;
    std::vector<Engine::Ref<Engine::GameObject>> m_spawnedObjects;
};

} // namespace Helpers
