/*
 * Drives the colour feedback and click behaviour of UI controls. Pointer events and setters change
 * the state, CurrentStateColor turns that state into a target colour, and ApplyTint starts a fade
 * from the colour currently shown. OnUpdate advances the fade and also picks up state changes that
 * arrive without a call. Button and Toggle add a click action, gated by the same IsInteractable
 * check.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Button, "Button");
TOLLBROOK_REGISTER_COMPONENT(Toggle, "Toggle");

void Selectable::SetInteractable(bool v)
{
    if (m_interactable == v) return;
    m_interactable = v;
    // A control disabled in mid-press would otherwise return in its pressed colour when made
    // interactable again.
    if (!v) m_pressed = false;
    ApplyTint(false);
}

bool Selectable::IsInteractable() const
{
    return m_interactable && isActiveAndEnabled() && CanvasGroup::EffectOn(gameObject()).interactable;
}

void Selectable::OnPointerDown(PointerEventData&)
{
    if (!IsInteractable()) return;
    m_pressed = true;
    ApplyTint(false);
}

void Selectable::OnPointerUp(PointerEventData&)
{
    m_pressed = false;
    ApplyTint(false);
}

void Selectable::OnCreate()
{
    if (!m_targetGraphic) m_targetGraphic = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable()
{
    // Instant, because OnDisable leaves the graphic white without touching m_tintTo, and the
    // unchanged-target test in ApplyTint could otherwise skip the repaint.
    ApplyTint(true);
}

void Selectable::OnDisable()
{
    m_pressed = false;
    if (Graphic* g = m_targetGraphic.Get(); g && m_transition == SelectableTransition::ColorTint)
        g->SetTint(Color::White());
}

Color Selectable::CurrentStateColor() const
{
    Color c = !IsInteractable() ? m_colors.disabledColor
              : m_pressed       ? m_colors.pressedColor
                                : m_colors.normalColor;
    const float k = m_colors.colorMultiplier;
    return Color(c.r * k, c.g * k, c.b * k, c.a * k);
}

void Selectable::ApplyTint(bool instant)
{
    if (m_transition != SelectableTransition::ColorTint) return;
    // Code may add the image after the button: look again while none is set.
    if (!m_targetGraphic) m_targetGraphic = gameObject()->GetComponent<Graphic>();
    Graphic* g = m_targetGraphic.Get();
    if (!g) return;
    const Color target = CurrentStateColor();
    // Keeps a running fade from restarting at time zero when the same target is asked for again.
    if (target == m_tintTo && !instant) return;
    m_tintFrom = g->tint();
    m_tintTo = target;
    m_tintTime = 0.0f;
    if (instant || m_colors.fadeDuration <= 0.0f) g->SetTint(target);
}

void Selectable::OnUpdate()
{
    if (m_transition != SelectableTransition::ColorTint) return;
    Graphic* g = m_targetGraphic.Get();
    if (!g) return;
    // A canvas group may have changed interactivity since the last frame.
    if (CurrentStateColor() != m_tintTo) ApplyTint(false);
    if (g->tint() == m_tintTo) return;
    m_tintTime += Time::UnscaledDeltaTime();
    // With fadeDuration 0.1 and 0.025 s elapsed, t is 0.25. A zero duration ends at once instead
    // of dividing by zero.
    const float t = m_colors.fadeDuration > 0.0f ? m_tintTime / m_colors.fadeDuration : 1.0f;
    g->SetTint(t >= 1.0f ? m_tintTo : Color::Lerp(m_tintFrom, m_tintTo, t));
}

// ---- Button ----
void Button::OnPointerClick(PointerEventData&)
{
    if (!IsInteractable()) return;
    onClick.Invoke();
}

// ---- Toggle ----
void Toggle::SetIsOnWithoutNotify(bool on)
{
    m_isOn = on;
    UpdateCheckmark();
}

void Toggle::SetIsOn(bool on)
{
    if (m_isOn == on) return;
    // The value is stored before the listeners run, so isOn() already gives them the new state.
    SetIsOnWithoutNotify(on);
    onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&)
{
    if (!IsInteractable()) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    UpdateCheckmark();
}

void Toggle::UpdateCheckmark()
{
    if (Graphic* g = m_graphic.Get()) g->SetTint(Color(1, 1, 1, m_isOn ? 1.0f : 0.0f));
}
} // namespace Engine
