// The floating on-screen joystick: wherever the primary pointer goes down, the base jumps there;
// the stick follows the pointer within a radius; on release the stick glides back to the centre
// and the base goes home. Positions are screen pixels (the overlay canvas's world space).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

#include <vector>

namespace Engine
{
class Canvas;
class Graphic;
} // namespace Engine

namespace Helpers
{

// The part shared by the joysticks: the radius from the base's height and the canvas scale,
// measured again when the scale factor changes (the window is resizable), and the stick's
// follow and return.
class JoystickStick
{
public:
    // Radius [px] = height [canvas units] x radiusScale x scale factor; nothing without a canvas.
    void Measure(const Engine::RectTransform* base, const Engine::Canvas* canvas, float radiusScale);
    // Measures again when the canvas's scale factor is no longer the one measured with.
    void RemeasureIfScaled(const Engine::RectTransform* base, const Engine::Canvas* canvas,
                           float radiusScale);
    float Radius() const { return m_radius; }
    // (value - centre) / radius; 0 for a radius of 0 (a base without height).
    Engine::Vec2 Normalised(Engine::Vec2 offset) const;
    // The stick on the touch, or on the circle toward it when the touch is farther.
    static Engine::Vec2 Follow(Engine::Vec2 centre, Engine::Vec2 touch, float radius);

private:
    float m_radius = 0.0f; // [px]
    float m_measuredScale = -1.0f;
};

// World position of a rectangle as a screen point, and back (z kept).
Engine::Vec2 ScreenPosition(const Engine::Transform* t);
void SetScreenPosition(Engine::Transform* t, Engine::Vec2 p);

class UIJoystick final : public Engine::Behaviour
{
public:
    // In about -1..1; 0 unless started and held.
    float Horizontal() const;
    float Vertical() const;
    // Touch - centre in radii, not limited; 0 unless started and held.
    float HorizontalUnclamped() const;
    float VerticalUnclamped() const;
    bool JoystickDown() const { return m_joystickDown; }
    void SetJoystickDown(bool down) { m_joystickDown = down; }
    bool Visible() const;
    void SetVisible(bool visible);
    float Radius() const { return m_stick.Radius(); }
    bool IsCreated() const { return m_created; }
    // The resting place, as the base's anchored position.
    Engine::Vec2 DefaultPosition() const { return m_defaultPosition; }

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_radiusScale", m_radiusScale);
        f("m_smoothTime", m_smoothTime);
        f("m_minDistanceToReset", m_minDistanceToReset);
        f("m_resetLerpSpeed", m_resetLerpSpeed);
        f("StickRect", StickRect);
        f("CenterReference", CenterReference);
    }
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;

    float m_radiusScale = 0.5f;        // of the joystick's own height
    float m_smoothTime = 0.25f;        // [s] of the stick's return
    float m_minDistanceToReset = 2.0f; // [px]
    float m_resetLerpSpeed = 0.0f;     // 0: the base jumps home
    Engine::Ref<Engine::RectTransform> StickRect;
    Engine::Ref<Engine::RectTransform> CenterReference;

private:
    Engine::Vec2 Offset() const; // stick - centre [px]
    // Moves the base that fraction of the way home.
    void GoHome(float fraction);

    Engine::Ref<Engine::RectTransform> m_transform;
    Engine::Ref<Engine::Canvas> m_canvas;
    JoystickStick m_stick;
    Engine::Vec3 m_smoothCurrentVelocity{0.0f};
    Engine::Vec2 m_defaultPosition{0.0f};
    Engine::Vec2 m_touchPosition{0.0f};
    std::vector<Engine::Ref<Engine::Graphic>> m_graphics;
    bool m_created = false;
    bool m_joystickDown = false;
};

} // namespace Helpers
