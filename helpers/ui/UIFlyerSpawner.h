// Emits bursts of flyers (UIMoveToTarget elements) from one transform to another over a spawn
// time, one request after the other; the number per burst follows a curve over the spawn time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Curve.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Sprite.h"
#include "helpers/core/Timer.h"
#include "helpers/ui/UIMoveToTarget.h"

#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace Helpers
{

struct UIFlyerSpawnerData
{
    std::shared_ptr<Engine::Template> flyerTemplate; // root carries a UIMoveToTarget
    int uiLayer = 0;
    std::shared_ptr<Engine::Sprite> sprite; // optional: replaces the flyer's image
    Engine::Ref<Engine::Transform> startTransform;
    Engine::Ref<Engine::Transform> endTransform;
    Engine::AnimationCurve spawnCurve; // flyers per burst over the spawn time (0..1)
    float duration = 0.5f;             // [s, unscaled] of spawning
    int numSpawnBursts = 10;

    bool IsValid() const
    {
        return flyerTemplate && startTransform && endTransform && duration > 0.0f && numSpawnBursts > 0;
    }
};

class UIFlyerSpawner : public Engine::Behaviour
{
public:
    // Queues a copy of a valid request (an invalid one is refused with a warning).
    void Spawn(const UIFlyerSpawnerData& data);
    // Flyers still in the air.
    bool FlyersActive() const { return !m_flyers.empty(); }
    int FlyerCount() const { return static_cast<int>(m_flyers.size()); }
    bool IsSpawning() const { return m_currentData.has_value(); }

    void OnUpdate() override;

private:
    void SpawnFlyer(const UIFlyerSpawnerData& data);

    std::vector<Engine::Ref<UIMoveToTarget>> m_flyers;
    std::deque<UIFlyerSpawnerData> m_spawnQueue;
    std::optional<UIFlyerSpawnerData> m_currentData;
    Timer m_timer; // over the current request's duration, unscaled
    float m_lastProgress = 0.0f;
    float m_tc = 0.0f; // progress gained since the last burst
};

} // namespace Helpers
