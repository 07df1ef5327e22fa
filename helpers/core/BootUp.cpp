// BootUp: the delay, the load of the main scene and the smoothed loading bar.
#include "helpers/core/BootUp.h"

#include "engine/core/Registry.h"
#include "engine/core/SceneManager.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::BootUp, "BootUp");

void BootUp::Fields(Engine::FieldVisitor& f)
{
    f("m_delayLoadScene", m_delayLoadScene, Engine::FieldRanges::Seconds);
    f("m_loadAsync", m_loadAsync);
    f("m_loadingBar", m_loadingBar);
    f("m_smooth", m_smooth);
    f("m_maxSmoothLoadingTime", m_maxSmoothLoadingTime, Engine::FieldRanges::Seconds);
}

void BootUp::OnStart()
{
    m_delayTimer.Start(m_delayLoadScene, true);
    SetLoadingBarFill(0.0f);
}

void BootUp::SetLoadingBarFill(float fill)
{
    // The clamped value is stored as well as shown, because the next OnUpdate takes it as the
    // lower input of its maximum.
    m_loadingBarFill = std::clamp(fill, 0.0f, 1.0f);
    if (Engine::Image* bar = m_loadingBar.Get())
    {
        bar->SetFillAmount(m_loadingBarFill);
    }
}

void BootUp::OnUpdate()
{
    m_delayTimer.UpdateRealTime();
    m_loadingTimer.UpdateRealTime();

    if (m_delayTimer.Elapsed())
    {
        // Stopped before loading so that the next frame does not start the load again.
        m_delayTimer.Stop();
        // Never cleared here, so IsLoading stays true after the load has finished.
        m_loadStarted = true;
        if (m_loadAsync)
        {
            m_asyncOperation = Engine::SceneManager::LoadSceneAsync(MAIN_SCENE_INDEX);
        }
        else
        {
            Engine::SceneManager::LoadScene(MAIN_SCENE_INDEX);
        }
        // Started with the load, not in OnStart, so the boot delay does not use up the smoothing
        // time.
        m_loadingTimer.Start(m_maxSmoothLoadingTime, true);
    }

    // A synchronous load leaves this pointer empty, and the bar then stays at 0.
    if (m_asyncOperation)
    {
        float fill = std::max(m_loadingBarFill, m_asyncOperation->progress());
        if (m_smooth)
        {
            // With 0.2 stored, load progress 0.9 and timer progress 0.5, the bar gets 0.9 * 0.5 =
            // 0.45.
            fill *= m_loadingTimer.Progress();
        }
        SetLoadingBarFill(fill);
        if (m_asyncOperation->isDone())
        {
            m_asyncOperation->allowSceneActivation = true;
            SetLoadingBarFill(1.0f);
        }
    }
}

} // namespace Helpers
