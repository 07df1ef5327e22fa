// Interactive UI controls: the shared press / disabled colour tint (Selectable), Button (click)
// and Toggle (on / off, set with or without notifying). A control counts as interactable only
// while its own flag and every canvas group above it allow it.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UiEvent.h"

namespace Engine
{
struct ColorBlock
{
    Color normalColor = Color::White();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.502f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f; // [s, unscaled]

    void Fields(FieldVisitor& f)
    {
        f("normalColor", normalColor);
        f("pressedColor", pressedColor);
        f("disabledColor", disabledColor);
        f("colorMultiplier", colorMultiplier);
        f("fadeDuration", fadeDuration);
    }
};

enum class SelectableTransition
{
    None,
    ColorTint
};
TOLLBROOK_ENUM(SelectableTransition, {"None", 0}, {"ColorTint", 1})

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler
{
public:
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool v);
    // The own flag, active and enabled, and no canvas group above saying no.
    bool IsInteractable() const;
    bool IsPressed() const { return m_pressed; }

    Graphic* targetGraphic() const { return m_targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* g) { m_targetGraphic = g; }
    ColorBlock& colors() { return m_colors; }
    SelectableTransition transition() const { return m_transition; }
    void SetTransition(SelectableTransition t) { m_transition = t; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

    void Fields(FieldVisitor& f) override
    {
        f("m_interactable", m_interactable);
        f("m_transition", m_transition);
        f("m_colors", m_colors);
        f("m_targetGraphic", m_targetGraphic);
    }

protected:
    Color CurrentStateColor() const;
    void ApplyTint(bool instant);

    bool m_interactable = true;
    SelectableTransition m_transition = SelectableTransition::ColorTint;
    ColorBlock m_colors;
    Ref<Graphic> m_targetGraphic;
    bool m_pressed = false;
    Color m_tintFrom = Color::White();
    Color m_tintTo = Color::White();
    float m_tintTime = 0.0f; // [s, unscaled] into the current fade
};

class Button : public Selectable, public IPointerClickHandler
{
public:
    // Called on a click while interactable.
    UiEvent<> onClick;
    void OnPointerClick(PointerEventData& eventData) override;
};

class Toggle : public Selectable, public IPointerClickHandler
{
public:
    bool isOn() const { return m_isOn; }
    // Sets the value and, when it changed, tells the listeners.
    void SetIsOn(bool on);
    // Sets the value (and the checkmark) without telling anyone: for restoring saved settings.
    void SetIsOnWithoutNotify(bool on);
    UiEvent<bool> onValueChanged;

    // The checkmark, shown while on.
    Graphic* graphic() const { return m_graphic.Get(); }
    void SetGraphic(Graphic* g)
    {
        m_graphic = g;
        UpdateCheckmark();
    }

    void OnPointerClick(PointerEventData& eventData) override;
    void OnEnable() override;

    void Fields(FieldVisitor& f) override
    {
        Selectable::Fields(f);
        f("m_isOn", m_isOn);
        f("m_graphic", m_graphic);
    }

private:
    void UpdateCheckmark();
    bool m_isOn = true;
    Ref<Graphic> m_graphic;
};
} // namespace Engine
