// Stand-in for the rewarded-ad button of the ads subsystem, until it lands: it offers the calls a
// window makes (Create with the click and close callbacks, SetInteractable), is interactable unless
// the run's ads never load or always fail (`--ads never|fail`), and reports the ad as watched the
// frame after a click.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"

#include <cstdint>
#include <functional>

namespace Engine
{
class Button;
}

namespace Game
{

class GameRewardedAdButtonStandIn final : public Engine::Behaviour
{
public:
    void Create(std::function<void()> onClicked, std::function<void(bool watched)> onClosed);
    void SetInteractable(bool interactable);
    bool IsInteractable() const;
    // What a tap on the button does.
    void Click();

    void OnCreate() override;
    void OnUpdate() override;

private:
    // False when the run's ads never come.
    static bool AdsAvailable();

    Engine::Ref<Engine::Button> m_button;
    Engine::Subscription m_clickSubscription;
    std::function<void()> m_onClicked;
    std::function<void(bool)> m_onClosed;
    bool m_interactable = true;
    bool m_showing = false;
    std::int64_t m_clickFrame = 0;
};

} // namespace Game
