// StatusBar: a value out of a maximum over a world object, as a bar (foreground, a damage bar that
// trails it, a background and the value as text) or as a row of hearts of a few points each.
// StatusBarHeart: one heart; its damage overlay shows the part just lost and shrinks to the fill.
#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UISpaceConverter.h"

#include <vector>

namespace Engine
{
class Canvas;
} // namespace Engine

namespace Helpers
{

class StatusBarHeart final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_foregroundImage", m_foregroundImage);
        f("m_damageImage", m_damageImage);
        f("m_backgroundImage", m_backgroundImage);
    }
    void OnCreate() override;

    // The share of points of [a, a + perHeart] that `value` covers: 1 full, 0 empty.
    static float FillFor(int index, int value, int perHeart);

    float Fill() const;
    void SetFill(float fill);
    // One frame: the overlay follows the fill by `fraction` of the way (0..1), hidden once within 0.01.
    void StepDamage(float fraction);
    // The overlay at the fill, hidden (a new heart, a fresh bar).
    void SettleDamage();
    float DamageProgress() const { return m_damageProgress; }
    bool ShowsDamage() const;

    Engine::Ref<Engine::Image> m_foregroundImage;
    Engine::Ref<Engine::Image> m_damageImage;
    Engine::Ref<Engine::Image> m_backgroundImage;

private:
    static constexpr float CLOSE_ENOUGH = 0.01f;
    static constexpr float NO_LOSS = -1.0f;

    Engine::Ref<Engine::RectTransform> m_rectTransform;
    float m_damageProgress = 1.0f; // where the overlay has got to
    float m_startValue = NO_LOSS;  // the progress at which the current loss began
};

class StatusBar final : public UIElement
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnUpdate() override;

    // Follows `target` at `offset` on `canvas`; the bars take `size` and the foreground `color`.
    void Create(Engine::Canvas* canvas, Engine::Transform* target, Engine::Vec2 offset, Engine::Vec2 size,
                Engine::Color color, int value, int maxValue);

    int Value() const { return m_value; }
    void SetValue(int value); // clamped to 0..MaxValue
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int maxValue);
    // The damage bar's fill, or the foreground's without a damage bar.
    float DamageBarFillAmount() const;
    Engine::Vec2 OffsetToTarget() const;
    void SetOffsetToTarget(Engine::Vec2 offset);
    const std::vector<Engine::Ref<StatusBarHeart>>& Hearts() const { return m_hearts; }

    Engine::AssetRef<Engine::Template> m_heartTemplate;
    bool m_displayHearts = false;
    int m_numHealthPointsPerHeart = 2;
    float m_damageBarLerpSpeed = 5.0f; // share of the way per second (unscaled)
    Engine::Ref<Engine::Image> m_imageForegroundBar;
    Engine::Ref<Engine::Image> m_imageBackgroundBar;
    Engine::Ref<Engine::Image> m_imageDamageBar;
    Engine::Ref<Engine::Text> m_textValue;
    Engine::Ref<Engine::RectTransform> m_layoutHearts;

private:
    // Value over maximum for the bar: 0..1, 0 without a maximum.
    float BarFill() const;
    void RefreshHearts();

    Engine::Ref<UISpaceConverter> m_spaceConverter;
    Engine::Ref<Engine::Transform> m_target;
    int m_value = 0;
    int m_maxValue = 0;
    std::vector<Engine::Ref<StatusBarHeart>> m_hearts;
    bool m_missingHeartLogged = false;
};

} // namespace Helpers
