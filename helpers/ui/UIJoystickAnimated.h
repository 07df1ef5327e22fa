// A joystick bound to a touch area: it shows itself where a press inside the area begins,
// turns its base image toward the stick, and hides (or jumps back to where it started) a
// moment after the stick has come home. Freezes while the game is paused.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "helpers/core/Timer.h"
#include "helpers/ui/UIJoystick.h"

#include <vector>

namespace Helpers
{

class UIJoystickAnimated final : public Engine::Behaviour
{
public:
    // Read from the stick at any time.
    float Horizontal() const;
    float Vertical() const;
    // 0 unless held.
    float HorizontalUnclamped() const;
    float VerticalUnclamped() const;
    bool JoystickDown() const { return m_joystickDown; }
    void SetVisible(bool visible);
    // Turns the base image so that its local x axis points along the direction.
    void SetRotation(Engine::Vec2 direction);
    float Radius() const { return m_stick.Radius(); }
    bool IsBackAnimRunning() const { return m_backAnimTimer.IsRunning(); }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_radiusScale", m_radiusScale);
        f("m_smoothTime", m_smoothTime);
        f("m_backAnimDuration", m_backAnimDuration);
        f("m_minDistanceToReset", m_minDistanceToReset);
        f("m_stayVisibleAndResetPosition", m_stayVisibleAndResetPosition);
        f("m_mainTransform", m_mainTransform);
        f("m_stickRect", m_stickRect);
        f("m_centerReference", m_centerReference);
        f("m_touchArea", m_touchArea);
        f("m_image", m_image);
        f("m_extraImages", m_extraImages);
    }
    void OnStart() override;
    void OnUpdate() override;

    float m_radiusScale = 0.5f;
    float m_smoothTime = 0.25f;        // [s]
    float m_backAnimDuration = 0.5f;   // [s, unscaled]
    float m_minDistanceToReset = 2.0f; // [px]
    bool m_stayVisibleAndResetPosition = false;
    Engine::Ref<Engine::RectTransform> m_mainTransform;
    Engine::Ref<Engine::RectTransform> m_stickRect;
    Engine::Ref<Engine::RectTransform> m_centerReference;
    Engine::Ref<Engine::RectTransform> m_touchArea;
    Engine::Ref<Engine::Image> m_image;
    std::vector<Engine::Ref<Engine::Image>> m_extraImages;

private:
    Engine::Vec2 Offset() const;

    Engine::Ref<Engine::Canvas> m_canvas;
    JoystickStick m_stick;
    bool m_joystickDown = false;
    Engine::Vec3 m_smoothCurrentVelocity{0.0f};
    Engine::Vec2 m_touchPosition{0.0f};
    Timer m_backAnimTimer;
    float m_lastNormalizedDistance = 0.0f;
    Engine::Vec2 m_initialPosition{0.0f};
};

} // namespace Helpers
