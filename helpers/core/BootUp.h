// BootUp: the boot scene's one component. Waits a fixed real-time delay, then loads the main
// scene while filling a loading bar smoothed over a minimum time.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "helpers/core/Timer.h"

#include <memory>

namespace Engine
{
class AsyncOperation;
}

namespace Helpers
{

class BootUp final : public Engine::Behaviour
{
public:
    static constexpr int MAIN_SCENE_INDEX = 1;

    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;

    // The bar's fill [0, 1]; also kept without a bar.
    float LoadingBarFill() const { return m_loadingBarFill; }
    bool IsLoading() const { return m_loadStarted; }

private:
    void SetLoadingBarFill(float fill);

    float m_delayLoadScene = 5.0f; // [s, real time] before the main scene is loaded
    bool m_loadAsync = true;
    Engine::Ref<Engine::Image> m_loadingBar; // optional; a filled image
    bool m_smooth = true;                    // scale the bar by the smoothing timer's progress
    float m_maxSmoothLoadingTime = 2.0f;     // [s, real time] length of the smoothing timer
    Timer m_delayTimer;
    std::shared_ptr<Engine::AsyncOperation> m_asyncOperation;
    Timer m_loadingTimer;
    float m_loadingBarFill = 0.0f;
    bool m_loadStarted = false;
};

} // namespace Helpers
