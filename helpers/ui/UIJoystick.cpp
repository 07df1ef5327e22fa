/*
 * Reads the primary pointer every frame and places three rectangles from it: the base, the stick
 * and a centre reference. OnCreate records the base's home and the graphics, OnStart finds the
 * canvas and measures the radius, and OnUpdate follows the pointer while it is held and glides the
 * stick back after release. The axis getters store no result: they divide an offset from the
 * centre by the radius held in JoystickStick, using the stick's position for the limited pair and
 * the last touch for the unclamped pair.
 */
#include "helpers/ui/UIJoystick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "helpers/core/TimeScaleManager.h"
#include "helpers/ui/UIManager.h"

#include <algorithm>
#include <cmath>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIJoystick, "UIJoystick");

// ---- shared parts ----------------------------------------------------------------------------

Engine::Vec2 ScreenPosition(const Engine::Transform* t)
{
    const Engine::Vec3 p = t->position();
    return {p.x, p.y};
}

void SetScreenPosition(Engine::Transform* t, Engine::Vec2 p)
{
    t->SetPosition(Engine::Vec3(p.x, p.y, t->position().z));
}

void JoystickStick::Measure(const Engine::RectTransform* base, const Engine::Canvas* canvas,
                            float radiusScale)
{
    if (!base || !canvas)
    {
        return;
    }
    // A height of 200 with a radiusScale of 0.5 and a scale factor of 1.5 gives a radius of 150
    // px. The factor is kept so that RemeasureIfScaled can tell when the radius is out of date.
    m_measuredScale = canvas->scaleFactor();
    m_radius = base->rect().height * radiusScale * m_measuredScale;
}

void JoystickStick::RemeasureIfScaled(const Engine::RectTransform* base, const Engine::Canvas* canvas,
                                      float radiusScale)
{
    // Only a changed scale factor triggers this; a new base height or radiusScale alone does not.
    if (canvas && canvas->scaleFactor() != m_measuredScale)
    {
        Measure(base, canvas, radiusScale);
    }
}

Engine::Vec2 JoystickStick::Normalised(Engine::Vec2 offset) const
{
    if (m_radius <= 0.0f)
    {
        return Engine::Vec2(0.0f);
    }
    return offset / m_radius;
}

Engine::Vec2 JoystickStick::Follow(Engine::Vec2 centre, Engine::Vec2 touch, float radius)
{
    const Engine::Vec2 offset = touch - centre;
    const float q = glm::dot(offset, offset);
    // Squares are compared so that the root is taken only outside the circle. For a centre of (0,
    // 0), a touch at (30, 40) and a radius of 25, 2500 exceeds 625 and the stick lands on (15,
    // 20). The q > 0 test below covers a zero radius with the touch on the centre, which would
    // divide by zero.
    if (q < radius * radius)
    {
        return touch;
    }
    return q > 0.0f ? centre + offset / std::sqrt(q) * radius : centre;
}

// ---- UIJoystick ------------------------------------------------------------------------------

void UIJoystick::OnCreate()
{
    m_transform = dynamic_cast<Engine::RectTransform*>(transform());
    for (Engine::Graphic* g : gameObject()->GetComponentsInChildren<Engine::Graphic>(true))
    {
        m_graphics.emplace_back(g);
    }
    // Kept as the anchored position: the element may be built elsewhere and moved under the
    // canvas, and the screen may change size; home stays the same place on it.
    if (const Engine::RectTransform* base = m_transform.Get())
    {
        m_defaultPosition = base->anchoredPosition();
    }
}

void UIJoystick::GoHome(float fraction)
{
    if (Engine::RectTransform* base = m_transform.Get())
    {
        // The fraction applies to the distance still left, so repeated calls with 0.25 slow down
        // as they near home, while 1 arrives at once.
        base->SetAnchoredPosition(glm::mix(base->anchoredPosition(), m_defaultPosition, fraction));
    }
}

void UIJoystick::OnStart()
{
    UIManager* ui = UIManager::InstanceBase();
    Engine::Canvas* canvas = ui ? ui->Canvas() : nullptr;
    if (!canvas)
    {
        canvas = gameObject()->GetComponentInParent<Engine::Canvas>();
    }
    m_canvas = canvas;
    m_stick.Measure(m_transform.Get(), canvas, m_radiusScale);
    // Until this is set the axis getters return 0, as no radius has been measured yet.
    m_created = true;
}

Engine::Vec2 UIJoystick::Offset() const
{
    if (!StickRect || !CenterReference)
    {
        return Engine::Vec2(0.0f);
    }
    return ScreenPosition(StickRect.Get()) - ScreenPosition(CenterReference.Get());
}

float UIJoystick::Horizontal() const
{
    // Follow keeps the stick within the radius, which limits the result: 75 px right of the centre
    // at a radius of 150 reads 0.5.
    return m_created && m_joystickDown ? m_stick.Normalised(Offset()).x : 0.0f;
}

float UIJoystick::Vertical() const
{
    return m_created && m_joystickDown ? m_stick.Normalised(Offset()).y : 0.0f;
}

float UIJoystick::HorizontalUnclamped() const
{
    if (!m_created || !m_joystickDown || !CenterReference)
    {
        return 0.0f;
    }
    // Uses the touch instead of the stick, so a pointer 300 px right of the centre at a radius of
    // 150 reads 2.
    return m_stick.Normalised(m_touchPosition - ScreenPosition(CenterReference.Get())).x;
}

float UIJoystick::VerticalUnclamped() const
{
    if (!m_created || !m_joystickDown || !CenterReference)
    {
        return 0.0f;
    }
    return m_stick.Normalised(m_touchPosition - ScreenPosition(CenterReference.Get())).y;
}

bool UIJoystick::Visible() const
{
    Engine::Graphic* first = m_graphics.empty() ? nullptr : m_graphics.front().Get();
    // The first graphic stands for all of them, since SetVisible switches them together.
    return first && first->enabled();
}

void UIJoystick::SetVisible(bool visible)
{
    for (const Engine::Ref<Engine::Graphic>& g : m_graphics)
    {
        if (Engine::Graphic* graphic = g.Get())
        {
            graphic->SetEnabled(visible);
        }
    }
}

void UIJoystick::OnUpdate()
{
    Engine::RectTransform* base = m_transform.Get();
    Engine::RectTransform* stick = StickRect.Get();
    Engine::RectTransform* centre = CenterReference.Get();
    if (!base || !stick || !centre)
    {
        return;
    }
    m_stick.RemeasureIfScaled(base, m_canvas.Get(), m_radiusScale);

    if (TimeScaleManager::IsPaused())
    {
        // The base goes home before the stick is placed: if the centre moves with the base, the
        // stick has to land on its final position. The velocity is cleared so that no earlier
        // glide carries on after the pause.
        GoHome(1.0f);
        SetScreenPosition(stick, ScreenPosition(centre));
        m_smoothCurrentVelocity = Engine::Vec3(0.0f);
        return;
    }

    const bool pressed = Engine::Input::GetPointerDown();
    const bool held = Engine::Input::GetPointer();
    m_joystickDown = held;
    m_touchPosition = Engine::Input::PointerPosition();

    if (pressed)
    {
        // The base moves first; were the stick and centre its children, moving it afterwards would
        // carry them off the touch point.
        SetScreenPosition(base, m_touchPosition);
        SetScreenPosition(stick, m_touchPosition);
        SetScreenPosition(centre, m_touchPosition);
    }
    // Read after the press has moved the centre, so the first held frame already measures from the
    // new place.
    const Engine::Vec2 c = ScreenPosition(centre);
    if (held)
    {
        SetScreenPosition(stick, JoystickStick::Follow(c, m_touchPosition, m_stick.Radius()));
        return;
    }

    const Engine::Vec2 s = ScreenPosition(stick);
    // The glide runs on scaled time, whereas the base's way home below uses unscaled time.
    const Engine::Vec3 next =
        Engine::Math::SmoothDamp(Engine::Vec3(s, 0.0f), Engine::Vec3(c, 0.0f), m_smoothCurrentVelocity,
                                 m_smoothTime, Engine::Time::DeltaTime());
    SetScreenPosition(stick, Engine::Vec2(next));
    const Engine::Vec2 d = Engine::Vec2(next) - c;
    // Holds on every idle frame once the stick is close, which lets a gradual return finish over
    // many frames. With a speed of 5 and a frame of 0.02 s the base covers 0.1 of the remaining
    // distance; the clamp stops a long frame from overshooting.
    if (glm::dot(d, d) < m_minDistanceToReset * m_minDistanceToReset)
    {
        GoHome(m_resetLerpSpeed != 0.0f
                   ? Engine::Math::Clamp01(m_resetLerpSpeed * Engine::Time::UnscaledDeltaTime())
                   : 1.0f);
    }
}

} // namespace Helpers
