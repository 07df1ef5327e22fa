// UIWindow: opening and closing with either animator, the pending final action, the press
// outside the window, and the state events.
#include "helpers/ui/UIWindow.h"

#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/ui/UIManager.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIWindow, "UIWindow");

// The flag is set even when a part is absent, so OnEnable does not search again; an animator added
// later stays unknown until this is called once more.
void UIWindow::FindParts()
{
    m_windowAnimator = gameObject()->GetComponent<UIWindowAnimator>();
    m_engineAnimator = gameObject()->GetComponent<Engine::Animator>();
    m_transform = dynamic_cast<Engine::RectTransform*>(transform());
    m_partsFound = true;
}

void UIWindow::OnCreate()
{
    // The reaction, the auto-destroy flag and the sounds keep their editor (or subclass) values.
    FindParts();
}

void UIWindow::OnEnable()
{
    // Covers a subclass whose OnCreate does not call FindParts.
    if (!m_partsFound)
    {
        FindParts();
    }
    if (m_animationType == WndAnimationType::WindowAnimator)
    {
        if (UIWindowAnimator* animator = m_windowAnimator.Get())
        {
            // Restart also marks the activation as handled: if the animator's own enable step
            // comes later, it leaves animation 0 selected instead of going back to its auto-start
            // choice.
            animator->Restart();
            animator->Play(0, FinalAction::None);
        }
    }
    else if (m_animationType == WndAnimationType::EngineAnimator && !m_isOpenAnimParamName.empty())
    {
        if (Engine::Animator* animator = m_engineAnimator.Get())
        {
            animator->SetBool(m_isOpenAnimParamName, true);
        }
    }
    // A window disabled halfway through closing still holds its old action; kept, it would be
    // carried out as soon as the opening animation ended.
    m_finalAction = FinalAction::None;
    m_isClosing = false;
    m_pressSeenWhileOpen = false;
    EventManager::ProcessEventNow(UIWindowStateEvent(true, SoundsEnabled, gameObject()->name(), this));
}

void UIWindow::StartClose(FinalAction finalAction)
{
    // While a close is running further requests are dropped, so the first final action stands.
    if (m_isClosing)
    {
        return;
    }
    // An inactive window has no frame steps to finish an animation in. Destruction is therefore
    // done at once, the other actions have nothing left to do, and neither OnStartClose nor the
    // state event is raised.
    if (!gameObject()->activeInHierarchy())
    {
        if (finalAction == FinalAction::DestroySelf)
        {
            Engine::Object::Destroy(gameObject());
        }
        return;
    }
    m_finalAction = finalAction;
    if (m_animationType == WndAnimationType::WindowAnimator)
    {
        if (UIWindowAnimator* animator = m_windowAnimator.Get())
        {
            // The closing animation starts from the recorded initial placement, even when the
            // opening one was still under way.
            animator->Restart();
            animator->Play(m_windowAnimatorCloseAnimIndex, FinalAction::None);
        }
    }
    else if (m_animationType == WndAnimationType::EngineAnimator && !m_isOpenAnimParamName.empty())
    {
        if (Engine::Animator* animator = m_engineAnimator.Get())
        {
            animator->SetBool(m_isOpenAnimParamName, false);
        }
    }
    // Set before the listeners run, so a close requested from inside one of them returns at the
    // top.
    m_isClosing = true;
    m_pressSeenWhileOpen = false;
    OnStartClose.Invoke();
    EventManager::ProcessEventNow(UIWindowStateEvent(false, SoundsEnabled, gameObject()->name(), nullptr));
    // With no animation there is nothing to wait for, so the object may already be disabled when
    // this call returns. The other types leave the action to OnUpdate; if their animator is
    // absent, IsPlayingAnimation is false and the next update carries it out.
    if (m_animationType == WndAnimationType::None)
    {
        CarryOutFinalAction();
    }
}

bool UIWindow::IsPlayingAnimation() const
{
    switch (m_animationType)
    {
    case WndAnimationType::WindowAnimator:
    {
        const UIWindowAnimator* animator = m_windowAnimator.Get();
        return animator && animator->IsPlayingAnimation();
    }
    case WndAnimationType::EngineAnimator:
    {
        const Engine::Animator* animator = m_engineAnimator.Get();
        if (!animator || animator->layerCount() == 0)
        {
            return false;
        }
        const Engine::AnimatorStateInfo info = animator->GetCurrentStateInfo(0);
        // An info with both hashes and the length at zero is taken as no current state, so closing
        // does not wait for it.
        const bool noState = info.shortNameHash == 0 && info.fullPathHash == 0 && info.length == 0.0f;
        if (noState)
        {
            return false;
        }
        // Only the idle state with no transition on layer 0 counts as finished; any other state,
        // or a blend while in idle, is still playing.
        return !(info.IsName(m_idleStateName) && !animator->IsInTransition(0));
    }
    case WndAnimationType::None:
        break;
    }
    return false;
}

bool UIWindow::PressedOutsideAndReleased() const
{
    // The test uses where the press began, not where it was released: a drag from inside the
    // window to the outside does not count.
    if (!m_pressSeenWhileOpen || !Engine::Input::GetPointerUp())
    {
        return false;
    }
    const Engine::RectTransform* rect = m_transform.Get();
    return rect && !rect->ContainsScreenPoint(m_mouseLastClickedPosition);
}

void UIWindow::OnUpdate()
{
    if (Engine::Input::GetPointerDown())
    {
        m_mouseLastClickedPosition = Engine::Input::PointerPosition();
        m_pressSeenWhileOpen = !m_isClosing;
    }
    if (OutOfBoundsReaction != WndOutOfBoundsReaction::None && !m_isClosing && m_interactable &&
        PressedOutsideAndReleased())
    {
        // Used up before the manager is called, so one press asks for one close.
        m_pressSeenWhileOpen = false;
        if (UIManager* manager = UIManager::InstanceBase())
        {
            if (OutOfBoundsReaction == WndOutOfBoundsReaction::Disable)
            {
                manager->DeactivateUIElement(this);
            }
            else
            {
                manager->RemoveUIElement(this);
            }
        }
    }
    else if (m_finalAction != FinalAction::None && !IsPlayingAnimation())
    {
        CarryOutFinalAction();
    }
}

void UIWindow::CarryOutFinalAction()
{
    // Copied and cleared before acting, so nothing is pending if the object is enabled again. None
    // and Loop only end the closing state and leave the window active.
    const FinalAction action = m_finalAction;
    m_finalAction = FinalAction::None;
    m_isClosing = false;
    if (action == FinalAction::DestroySelf)
    {
        Engine::Object::Destroy(gameObject());
    }
    else if (action == FinalAction::DisableSelf)
    {
        gameObject()->SetActive(false);
    }
}

void UIWindow::OnDisable()
{
    // With the flag off the list is kept as well, and elements added after the next opening join
    // the old ones.
    if (AutoDestroySpawnedElementsWhenDisabled)
    {
        for (const auto& ref : m_windowElements)
        {
            if (Engine::GameObject* go = ref.Get())
            {
                Engine::Object::Destroy(go);
            }
        }
        m_windowElements.clear();
    }
}

} // namespace Helpers
