// UIElement: construction by the manager, interactivity of its buttons, plain closing.
#include "helpers/ui/UIElement.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/Selectable.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIEmptyElement, "UIEmptyElement");

// Sets the flags itself instead of relying on the member defaults, so an element constructed a
// second time is again interactable and not removed.
void UIElement::Construct(const std::string& name, UILifeTime lifeTime, int layer, bool isUnique)
{
    m_interactable = true;
    m_removed = false;
    m_hasDisabledOthers = false;
    gameObject()->SetName(name);
    m_lifeTime = lifeTime;
    m_layer = layer;
    m_isUnique = isUnique;
}

// Earlier states of single buttons are not remembered: passing true also enables a button that had
// been switched off on its own.
void UIElement::SetInteractable(bool interactable)
{
    for (Engine::Button* button :
         gameObject()->GetComponentsInChildren<Engine::Button>(/*includeInactive=*/true))
    {
        button->SetInteractable(interactable);
    }
    m_interactable = interactable;
}

// Acts at once, without an animation, and changes neither m_removed nor m_isClosing.
void UIElement::StartClose(FinalAction finalAction)
{
    switch (finalAction)
    {
    case FinalAction::DestroySelf:
        Engine::Object::Destroy(gameObject());
        break;
    case FinalAction::DisableSelf:
        gameObject()->SetActive(false);
        break;
    default:
        break;
    }
}

} // namespace Helpers
