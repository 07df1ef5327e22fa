/*
 * Moves an on-screen joystick with the pointer and offers its deflection to other code. OnStart
 * measures the stick's radius against the root canvas and records where the base stood. OnUpdate
 * turns pointer state into screen positions for base, stick and centre, and the readers derive
 * their values from those positions, so while paused they keep describing the last update. Once
 * the pointer is released or leaves the area, the stick is damped back to the centre and a timer
 * can delay the hiding.
 */
#include "helpers/ui/UIJoystickAnimated.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "helpers/core/TimeScaleManager.h"

#include <cmath>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIJoystickAnimated, "UIJoystickAnimated");

void UIJoystickAnimated::OnStart()
{
    m_joystickDown = false;
    if (Engine::RectTransform* main = m_mainTransform.Get())
    {
        Engine::GameObject* root = main->root()->gameObject();
        Engine::Canvas* canvas = root->GetComponent<Engine::Canvas>();
        if (!canvas)
        {
            canvas = root->GetComponentInChildren<Engine::Canvas>(true);
        }
        m_canvas = canvas;
        m_stick.Measure(main, canvas, m_radiusScale);
        m_initialPosition = ScreenPosition(main);
    }
    m_lastNormalizedDistance = 0.0f;
}

Engine::Vec2 UIJoystickAnimated::Offset() const
{
    if (!m_stickRect || !m_centerReference)
    {
        return Engine::Vec2(0.0f);
    }
    return ScreenPosition(m_stickRect.Get()) - ScreenPosition(m_centerReference.Get());
}

float UIJoystickAnimated::Horizontal() const
{
    return m_stick.Normalised(Offset()).x;
}

float UIJoystickAnimated::Vertical() const
{
    return m_stick.Normalised(Offset()).y;
}

// Uses the pointer's position where Horizontal uses the stick's. m_touchPosition keeps its last
// value after a release, so the held test is what brings the result back to 0.
float UIJoystickAnimated::HorizontalUnclamped() const
{
    if (!m_joystickDown || !m_centerReference)
    {
        return 0.0f;
    }
    return m_stick.Normalised(m_touchPosition - ScreenPosition(m_centerReference.Get())).x;
}

float UIJoystickAnimated::VerticalUnclamped() const
{
    if (!m_joystickDown || !m_centerReference)
    {
        return 0.0f;
    }
    return m_stick.Normalised(m_touchPosition - ScreenPosition(m_centerReference.Get())).y;
}

// With m_stayVisibleAndResetPosition set, hiding means moving all three rects back to the position
// recorded in OnStart, and showing does nothing; the images are never switched off.
void UIJoystickAnimated::SetVisible(bool visible)
{
    if (m_stayVisibleAndResetPosition)
    {
        if (!visible)
        {
            for (Engine::RectTransform* r :
                 {m_mainTransform.Get(), m_stickRect.Get(), m_centerReference.Get()})
            {
                if (r)
                {
                    SetScreenPosition(r, m_initialPosition);
                }
            }
        }
        return;
    }
    if (Engine::Image* image = m_image.Get())
    {
        image->SetEnabled(visible);
    }
    if (Engine::RectTransform* stick = m_stickRect.Get())
    {
        if (Engine::Image* stickImage = stick->gameObject()->GetComponent<Engine::Image>())
        {
            stickImage->SetEnabled(visible);
        }
    }
    for (const Engine::Ref<Engine::Image>& extra : m_extraImages)
    {
        if (Engine::Image* image = extra.Get())
        {
            image->SetEnabled(visible);
        }
    }
}

void UIJoystickAnimated::SetRotation(Engine::Vec2 direction)
{
    Engine::Image* image = m_image.Get();
    // A near-zero direction has no angle: atan2(0, 0) gives 0 and would snap the image to the
    // right. Returning keeps the last rotation. A direction of (0, 1) gives 90 degrees.
    if (!image || glm::dot(direction, direction) < Engine::Math::EPSILON)
    {
        return;
    }
    const float degrees = std::atan2(direction.y, direction.x) * Engine::Math::RAD2DEG;
    image->transform()->SetRotation(Engine::Math::AngleAxis(degrees, Engine::Vec3(0, 0, 1)));
}

void UIJoystickAnimated::OnUpdate()
{
    if (TimeScaleManager::IsPaused())
    {
        return;
    }
    Engine::RectTransform* main = m_mainTransform.Get();
    Engine::RectTransform* stick = m_stickRect.Get();
    Engine::RectTransform* centre = m_centerReference.Get();
    if (!main || !stick || !centre)
    {
        return;
    }
    m_stick.RemeasureIfScaled(main, m_canvas.Get(), m_radiusScale);
    m_backAnimTimer.UpdateUnscaled();
    const bool pressed = Engine::Input::GetPointerDown();
    bool held = Engine::Input::GetPointer();
    const Engine::Vec2 pointer = Engine::Input::PointerPosition();

    Engine::RectTransform* area = m_touchArea.Get();
    // Leaving the area ends the hold even with the pointer still down. Coming back in resumes it
    // around the centre as it then stands, because only a new press moves the centre.
    if (area && area->ContainsScreenPoint(pointer))
    {
        m_joystickDown = held;
        m_touchPosition = pointer;
        if (pressed)
        {
            SetScreenPosition(main, pointer);
            SetScreenPosition(stick, pointer);
            SetScreenPosition(centre, pointer);
            SetVisible(true);
            m_backAnimTimer.Stop();
        }
    }
    else
    {
        m_joystickDown = false;
        held = false;
    }

    const Engine::Vec2 c = ScreenPosition(centre);
    if (held)
    {
        SetScreenPosition(stick, JoystickStick::Follow(c, m_touchPosition, m_stick.Radius()));
    }
    else
    {
        const Engine::Vec2 s = ScreenPosition(stick);
        // m_smoothCurrentVelocity carries the damping speed from one frame to the next, so it has
        // to be a member.
        const Engine::Vec3 next =
            Engine::Math::SmoothDamp(Engine::Vec3(s, 0.0f), Engine::Vec3(c, 0.0f), m_smoothCurrentVelocity,
                                     m_smoothTime, Engine::Time::DeltaTime());
        SetScreenPosition(stick, Engine::Vec2(next));
        const Engine::Vec2 d = Engine::Vec2(next) - c;
        if (glm::dot(d, d) < m_minDistanceToReset * m_minDistanceToReset && !m_backAnimTimer.IsRunning())
        {
            SetVisible(false);
        }
    }

    const Engine::Vec2 offset = Offset();
    const float n = m_stick.Radius() > 0.0f ? glm::length(offset) / m_stick.Radius() : 0.0f;
    // The strict comparison with the last frame means a stick at rest does not start the timer.
    // With a radius of 100 px it starts inside 5 px, before the default 2 px hide distance, so
    // hiding waits for it, unless one step crosses both limits.
    if (!m_backAnimTimer.IsRunning() && n < 0.05f && n < m_lastNormalizedDistance && !held)
    {
        m_backAnimTimer.Start(m_backAnimDuration);
    }
    SetRotation(offset);
    m_lastNormalizedDistance = n;
}

} // namespace Helpers
