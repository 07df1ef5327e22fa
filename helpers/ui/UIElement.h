// Every piece of screen UI that the UI manager creates from a template, stacks by layer, opens,
// closes and destroys. UIEmptyElement adds nothing (the shared black background uses it).
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"
#include "helpers/ui/UILifeTime.h"
#include "helpers/ui/UIWindowAnimator.h"

#include <string>

namespace Helpers
{

class UIManager;

class UIElement : public Engine::Behaviour
{
public:
    // Interactable, not removed, not disabling others; renames the object to `name` and keeps the
    // life time, the layer and whether it came through the unique path.
    virtual void Construct(const std::string& name, UILifeTime lifeTime, int layer, bool isUnique);
    // Every button below this element (inactive ones included) becomes (non-)interactable.
    virtual void SetInteractable(bool interactable);
    // DestroySelf destroys the element's object, DisableSelf deactivates it, other values nothing.
    virtual void StartClose(FinalAction finalAction);

    UILifeTime LifeTime() const { return m_lifeTime; }
    bool Removed() const { return m_removed; }
    bool HasDisabledOthers() const { return m_hasDisabledOthers; }
    int Layer() const { return m_layer; }
    bool Interactable() const { return m_interactable; }
    bool IsClosing() const { return m_isClosing; }
    bool IsUnique() const { return m_isUnique; }
    Engine::RectTransform* rectTransform() const { return dynamic_cast<Engine::RectTransform*>(transform()); }

protected:
    friend class UIManager;
    UILifeTime m_lifeTime = UILifeTime::Permanent;
    bool m_removed = false;
    bool m_hasDisabledOthers = false; // it made the elements below it non-interactable
    int m_layer = 0;
    bool m_interactable = true;
    bool m_isClosing = false;
    int m_prevIndex = 0; // scratch of the manager's sibling sort
    bool m_isUnique = false;
};

class UIEmptyElement final : public UIElement
{
};

} // namespace Helpers
