// UIFlyerSpawner: the request queue, bursts by accumulated progress, and the flyers' list.
#include "helpers/ui/UIFlyerSpawner.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/ui/Image.h"
#include "helpers/ui/UIManager.h"

#include <algorithm>

namespace Helpers
{

// Works through queued spawn requests one at a time and releases flyers in evenly spaced bursts.
// Spawn checks and queues a request; OnUpdate forgets flyers that are gone, takes the next request
// when none is current, turns timer progress into bursts and clears the request once its time has
// elapsed. SpawnFlyer creates a flyer through UIManager and adds it to m_flyers, on which
// FlyersActive and FlyerCount report.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIFlyerSpawner, "UIFlyerSpawner");

namespace
{
// Float progress summed over many frames falls a hair short of whole steps.
constexpr float BURST_TOLERANCE = 1e-5f;
} // namespace

void UIFlyerSpawner::Spawn(const UIFlyerSpawnerData& data)
{
    if (!data.IsValid())
    {
        Engine::Log::Warning(
            "UIFlyerSpawner.Spawn on '{0}': invalid request (template {1}, start {2}, end {3}, "
            "duration {4}, bursts {5})",
            name(), data.flyerTemplate ? "set" : "missing", data.startTransform ? "set" : "missing",
            data.endTransform ? "set" : "missing", data.duration, data.numSpawnBursts);
        return;
    }
    m_spawnQueue.push_back(data); // a copy, curve included
}

void UIFlyerSpawner::OnUpdate()
{
    std::erase_if(m_flyers, [](const Engine::Ref<UIMoveToTarget>& f) { return !f || f->Removed(); });

    if (!m_currentData && !m_spawnQueue.empty())
    {
        m_currentData = std::move(m_spawnQueue.front());
        m_spawnQueue.pop_front();
        m_timer.Start(m_currentData->duration);
        m_lastProgress = 0.0f;
        m_tc = 0.0f;
    }
    if (!m_currentData)
    {
        return;
    }
    m_timer.UpdateUnscaled();
    const float progress = m_timer.Progress();
    m_tc += progress - m_lastProgress;
    m_lastProgress = progress;
    const float burstStep = 1.0f / static_cast<float>(m_currentData->numSpawnBursts);
    // A loop, because a long frame can cover several bursts: with 10 bursts the step is 0.1, so an
    // m_tc of 0.25 fires two and keeps 0.05 for later.
    while (m_tc + BURST_TOLERANCE >= burstStep)
    {
        // The cast drops the fraction, so 2.9 gives two flyers and 0.9 none. Bursts caught up in
        // one frame share the same progress and therefore the same count.
        const int count = static_cast<int>(m_currentData->spawnCurve.Evaluate(progress));
        for (int i = 0; i < count; ++i)
        {
            SpawnFlyer(*m_currentData);
        }
        m_tc -= burstStep;
    }
    // Tested after the bursts so that the one due at full progress still fires. The next request
    // waits for the following update.
    if (m_timer.Elapsed())
    {
        m_currentData.reset();
    }
}

void UIFlyerSpawner::SpawnFlyer(const UIFlyerSpawnerData& data)
{
    UIManager* manager = UIManager::InstanceBase();
    const Engine::Transform* start = data.startTransform.Get();
    Engine::Transform* end = data.endTransform.Get();
    // Checked again because the transforms may have gone since Spawn accepted the request.
    if (!manager || !start || !end)
    {
        return;
    }
    UIElement* element =
        manager->AddUIElement(*data.flyerTemplate, UILifeTime::Permanent, false, data.uiLayer);
    auto* flyer = dynamic_cast<UIMoveToTarget*>(element);
    if (!flyer)
    {
        manager->RemoveUIElement(element);
        Engine::Log::Error("UIFlyerSpawner: template '{0}' has no UIMoveToTarget on its root",
                           data.flyerTemplate->Name());
        return;
    }
    flyer->transform()->SetPositionAndRotation(start->position(), start->rotation());
    flyer->Create(end);
    if (data.sprite)
    {
        if (Engine::Image* image = flyer->gameObject()->GetComponentInChildren<Engine::Image>(true))
        {
            image->SetSprite(data.sprite);
        }
    }
    m_flyers.emplace_back(flyer);
}

} // namespace Helpers
