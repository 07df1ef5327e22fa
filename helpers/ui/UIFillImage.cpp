// UIFillImage: smoothing of the fill and the two-part colour flash.
#include "helpers/ui/UIFillImage.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"

namespace Helpers
{

// Eases an image's fill amount towards a target and flashes its colour when the target changes.
// SetTargetValue stores the target and starts the first half of the flash; Step, run from OnUpdate
// on unscaled time, moves the fill, then the colour, and starts the way back when the first half
// has elapsed. OnEnable returns to the fill and colour recorded in OnCreate and drops a running
// flash.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UIFillImage, "UIFillImage");

void UIFillImage::OnCreate()
{
    Engine::Image* image = gameObject()->GetComponent<Engine::Image>();
    m_image = image;
    if (!image)
    {
        Engine::Log::Error("UIFillImage on '{0}': no image on the same object", name());
        return;
    }
    m_fillAmountDefault = image->fillAmount();
    m_targetValue = m_fillAmountDefault;
    m_colorDefault = image->color();
    m_targetColor = m_colorDefault;
    m_created = true;
}

void UIFillImage::OnEnable()
{
    Engine::Image* image = m_image.Get();
    if (!m_created || !image)
    {
        return;
    }
    m_colorTimer.Stop();
    m_backToDefaultColor = false;
    image->SetColor(m_colorDefault);
    image->SetFillAmount(m_fillAmountDefault);
    m_targetValue = m_fillAmountDefault;
    m_velocity = 0.0f;
}

void UIFillImage::SetTargetValue(float value)
{
    if (value == m_targetValue)
    {
        return;
    }
    // Compared before the target is overwritten, and with the old target rather than the fill on
    // show: going from 0.8 to 0.5 flashes negative even if the bar has only reached 0.3.
    StartFlash(value > m_targetValue ? m_colorPositive : m_colorNegative);
    m_backToDefaultColor = false;
    m_targetValue = value;
}

void UIFillImage::StartFlash(const Engine::Color& to)
{
    m_targetColor = to;
    m_colorTimer.Start(m_colorAnimDuration);
}

void UIFillImage::OnUpdate()
{
    Step(Engine::Time::UnscaledDeltaTime());
}

void UIFillImage::Step(float deltaTime)
{
    Engine::Image* image = m_image.Get();
    if (!image)
    {
        return;
    }
    image->SetFillAmount(
        Engine::Math::SmoothDamp(image->fillAmount(), m_targetValue, m_velocity, m_smoothTime, deltaTime));
    if (!m_colorTimer.IsRunning() && !m_colorTimer.Elapsed())
    {
        return;
    }
    m_colorTimer.UpdateCustom(deltaTime);
    // Blends from the colour already on show, so the steps compound: progress 0.25 and then 0.5
    // covers 0.625 of the way, not 0.5.
    image->SetColor(Engine::Color::Lerp(image->color(), m_targetColor, m_colorTimer.Progress()));
    if (m_colorTimer.Elapsed())
    {
        image->SetColor(m_targetColor);
        if (m_backToDefaultColor)
        {
            m_colorTimer.Stop();
            m_backToDefaultColor = false;
        }
        else
        {
            StartFlash(m_colorDefault);
            m_backToDefaultColor = true;
        }
    }
}

} // namespace Helpers
