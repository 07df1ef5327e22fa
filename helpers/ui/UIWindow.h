// A UI element with an opening and closing animation (data-driven window animator or the
// engine's animator), a final action carried out once the closing animation ends, an optional
// reaction to a press outside its rectangle, and state events on the bus.
#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "helpers/core/Multicast.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UIWindowAnimator.h"

#include <string>
#include <vector>

namespace Helpers
{

enum class WndOutOfBoundsReaction : int
{
    None = 0,
    Disable = 1,
    Destroy = 2
};
TOLLBROOK_ENUM(WndOutOfBoundsReaction, {"None", 0}, {"Disable", 1}, {"Destroy", 2})

enum class WndAnimationType : int
{
    None = 0,
    WindowAnimator = 1,
    EngineAnimator = 2
};
TOLLBROOK_ENUM(WndAnimationType, {"None", 0}, {"WindowAnimator", 1}, {"EngineAnimator", 2})

// Usable as it stands for windows without code of their own; game windows derive from it.
class UIWindow : public UIElement
{
public:
    // Raised when the window starts to close.
    Multicast<> OnStartClose;
    WndOutOfBoundsReaction OutOfBoundsReaction = WndOutOfBoundsReaction::None;
    // Destroy the objects in m_windowElements when the window is disabled.
    bool AutoDestroySpawnedElementsWhenDisabled = true;
    // Copied into the window's state events (the message box turns it off).
    bool SoundsEnabled = true;

    void StartClose(FinalAction finalAction) override;
    bool IsPlayingAnimation() const;

    WndAnimationType AnimationType() const { return m_animationType; }
    void SetAnimationType(WndAnimationType type) { m_animationType = type; }
    int CloseAnimIndex() const { return m_windowAnimatorCloseAnimIndex; }
    UIWindowAnimator* WindowAnimator() const { return m_windowAnimator.Get(); }
    FinalAction PendingFinalAction() const { return m_finalAction; }
    // Objects that belong to the window's content and go with it.
    void AddWindowElement(Engine::GameObject* go) { m_windowElements.emplace_back(go); }

    void OnCreate() override;
    void OnEnable() override;
    void OnUpdate() override;
    void OnDisable() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("OutOfBoundsReaction", OutOfBoundsReaction);
        f("AutoDestroySpawnedElementsWhenDisabled", AutoDestroySpawnedElementsWhenDisabled);
        f("m_animationType", m_animationType);
        f("m_windowAnimatorCloseAnimIndex", m_windowAnimatorCloseAnimIndex);
        f("m_isOpenAnimParamName", m_isOpenAnimParamName);
        f("m_idleStateName", m_idleStateName);
    }

protected:
    // Subclasses set their own defaults after this (out-of-bounds reaction, sounds).
    void FindParts();
    void CarryOutFinalAction();
    // Checked each frame; a press counts only when it was seen while the window was open.
    bool PressedOutsideAndReleased() const;

    WndAnimationType m_animationType = WndAnimationType::None;
    int m_windowAnimatorCloseAnimIndex = 1; // window animator's animation used for closing (0 opens)
    std::string m_isOpenAnimParamName = "IsOpen";
    std::string m_idleStateName = "Idle";
    Engine::Ref<UIWindowAnimator> m_windowAnimator;
    Engine::Ref<Engine::Animator> m_engineAnimator;
    std::vector<Engine::Ref<Engine::GameObject>> m_windowElements;
    Engine::Ref<Engine::RectTransform> m_transform;
    Engine::Vec2 m_mouseLastClickedPosition{0.0f}; // [px] screen position of the last primary press
    // The remembered press happened while this window was open (not before it opened).
    bool m_pressSeenWhileOpen = false;
    FinalAction m_finalAction = FinalAction::None; // still to carry out once the closing ends
    bool m_partsFound = false;
};

} // namespace Helpers
