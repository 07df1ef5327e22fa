/*
 * Plays the part of a rewarded ad without showing one. OnCreate ties the engine button to Click,
 * and Create stores the two callbacks. An accepted click runs the first callback at once, and a
 * later OnUpdate runs the second with true. m_showing links the two halves and turns further
 * clicks away in between.
 */
#include "game/ui/RewardedAdButtonStandIn.h"

#include "engine/core/GameObject.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Selectable.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::GameRewardedAdButtonStandIn, "GameRewardedAdButtonStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::GameRewardedAdButtonStandIn, "GameRewardedAdButton");

bool GameRewardedAdButtonStandIn::AdsAvailable()
{
    const std::string ads = Engine::LaunchOptions::Get("ads", "instant");
    return ads != "never" && ads != "fail";
}

void GameRewardedAdButtonStandIn::OnCreate()
{
    m_button = gameObject()->GetComponent<Engine::Button>();
    if (Engine::Button* button = m_button.Get())
    {
        m_clickSubscription = button->onClick.Subscribe([this] { Click(); });
    }
    SetInteractable(m_interactable);
}

void GameRewardedAdButtonStandIn::Create(std::function<void()> onClicked, std::function<void(bool)> onClosed)
{
    m_onClicked = std::move(onClicked);
    m_onClosed = std::move(onClosed);
}

void GameRewardedAdButtonStandIn::SetInteractable(bool interactable)
{
    m_interactable = interactable;
    if (Engine::Button* button = m_button.Get())
    {
        // Passes on the combined state, so a caller's true cannot enable the button while ads are
        // unavailable.
        button->SetInteractable(IsInteractable());
    }
}

bool GameRewardedAdButtonStandIn::IsInteractable() const
{
    return m_interactable && AdsAvailable();
}

void GameRewardedAdButtonStandIn::Click()
{
    if (!IsInteractable() || m_showing)
    {
        return;
    }
    m_showing = true;
    m_clickFrame = Engine::Time::FrameCount();
    if (m_onClicked)
    {
        m_onClicked();
    }
}

void GameRewardedAdButtonStandIn::OnUpdate()
{
    // A click in frame 10 closes in frame 11 at the earliest, even if this update runs after the
    // click.
    if (!m_showing || Engine::Time::FrameCount() <= m_clickFrame)
    {
        return;
    }
    // Cleared before the callback, so a Click made from inside it is accepted.
    m_showing = false;
    if (m_onClosed)
    {
        m_onClosed(true);
    }
}

} // namespace Game
