/*
 * Shows a value out of a maximum over a followed object, as a bar or as a row of hearts, with an
 * overlay that trails behind to show what was just lost. Create ties the bar to its target and
 * sets the maximum before the value, because SetValue clamps to the maximum. Hearts get new fills
 * when the value or maximum changes, while in bar mode OnUpdate works the fill out from the stored
 * value each frame. In both modes OnUpdate moves the overlay by a share of the remaining way, in
 * unscaled time, and it does nothing without a live target.
 */
#include "helpers/ui/StatusBar.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::StatusBarHeart, "StatusBarHeart");
TOLLBROOK_REGISTER_COMPONENT(Helpers::StatusBar, "StatusBar");

namespace
{
// The share of the way to go in one frame: a long frame (a hitch, the return from the background)
// arrives, never passes the target.
float StepFraction(float speed)
{
    // At speed 5 a frame of 0.02 s goes 0.1 of the way; one of 0.5 s would give 2.5 and is cut to
    // 1.
    return std::clamp(speed * Engine::Time::UnscaledDeltaTime(), 0.0f, 1.0f);
}

// Accepts null, and calls SetEnabled only on a change, so StepDamage can use it every frame.
void Show(Engine::Image* image, bool shown)
{
    if (image && image->enabled() != shown)
    {
        image->SetEnabled(shown);
    }
}
} // namespace

// ---- heart ----------------------------------------------------------------------------------

void StatusBarHeart::OnCreate()
{
    m_rectTransform = dynamic_cast<Engine::RectTransform*>(transform());
    SettleDamage();
}

// Heart `index` stands for the points above a up to b. With 2 per heart and value 3, heart 0 (0 to
// 2) is full, heart 1 (2 to 4) gives 1 - 1/2 = 0.5 and heart 2 is empty.
float StatusBarHeart::FillFor(int index, int value, int perHeart)
{
    // Without this, 0 points per heart would make a and b both 0, and every heart would look full
    // from value 0 up.
    if (perHeart <= 0)
    {
        return 0.0f;
    }
    const int a = index * perHeart; // exclusive
    const int b = a + perHeart;     // inclusive
    if (b <= value)
    {
        return 1.0f;
    }
    if (value <= a)
    {
        return 0.0f;
    }
    return 1.0f - static_cast<float>(b - value) / static_cast<float>(perHeart);
}

// The foreground image is the only place the fill is kept; without one the heart counts as empty.
float StatusBarHeart::Fill() const
{
    const Engine::Image* fg = m_foregroundImage.Get();
    return fg ? fg->fillAmount() : 0.0f;
}

void StatusBarHeart::SetFill(float fill)
{
    if (Engine::Image* fg = m_foregroundImage.Get())
    {
        fg->SetFillAmount(fill);
    }
}

bool StatusBarHeart::ShowsDamage() const
{
    const Engine::Image* damage = m_damageImage.Get();
    return damage && damage->enabled();
}

// Each call covers a share of what is left, so the overlay slows as it nears the fill: with
// fraction 0.5, from 1.0 to a fill of 0.5, it goes to 0.75, then 0.625.
void StatusBarHeart::StepDamage(float fraction)
{
    const float fill = Fill();
    // Steps by a share may never quite arrive, so a gap of 0.01 or less ends the loss and hides
    // the overlay.
    if (std::abs(m_damageProgress - fill) <= CLOSE_ENOUGH)
    {
        m_startValue = NO_LOSS;
        Show(m_damageImage.Get(), false);
        return;
    }
    if (m_startValue == NO_LOSS)
    {
        m_startValue = m_damageProgress;
    }
    m_damageProgress += (fill - m_damageProgress) * std::clamp(fraction, 0.0f, 1.0f);
    // After a gain the progress lies below the fill and climbs to it; the larger of the two keeps
    // the overlay level with the foreground meanwhile.
    if (Engine::Image* damage = m_damageImage.Get())
    {
        // Drawn under the foreground: what shows of it is the part between the fill and the progress.
        damage->SetFillAmount(std::max(m_damageProgress, fill));
        Show(damage, true);
    }
}

// Copies the fill of this moment, so it must come after SetFill; called earlier, the new fill
// would show as a loss.
void StatusBarHeart::SettleDamage()
{
    m_damageProgress = Fill();
    m_startValue = NO_LOSS;
    Show(m_damageImage.Get(), false);
}

// ---- bar ------------------------------------------------------------------------------------

void StatusBar::Fields(Engine::FieldVisitor& f)
{
    f("m_heartTemplate", m_heartTemplate);
    f("m_displayHearts", m_displayHearts);
    f("m_numHealthPointsPerHeart", m_numHealthPointsPerHeart);
    f("m_damageBarLerpSpeed", m_damageBarLerpSpeed);
    f("m_imageForegroundBar", m_imageForegroundBar);
    f("m_imageBackgroundBar", m_imageBackgroundBar);
    f("m_imageDamageBar", m_imageDamageBar);
    f("m_textValue", m_textValue);
    f("m_layoutHearts", m_layoutHearts);
}

void StatusBar::Create(Engine::Canvas* canvas, Engine::Transform* target, Engine::Vec2 offset,
                       Engine::Vec2 size, Engine::Color color, int value, int maxValue)
{
    m_target = target;
    // A converter already on the object is reused, so calling Create again does not add a second
    // one.
    UISpaceConverter* follower = gameObject()->GetComponent<UISpaceConverter>();
    if (!follower)
    {
        follower = gameObject()->AddComponent<UISpaceConverter>();
    }
    m_spaceConverter = follower;
    follower->m_canvas = canvas;
    follower->m_target = target;
    follower->m_offsetToTarget = offset;
    follower->Follow();

    Engine::Image* foreground = m_imageForegroundBar.Get();
    Engine::Image* background = m_imageBackgroundBar.Get();
    if (foreground)
    {
        foreground->SetColor(color);
    }
    // A missing bar yields a null rect and is passed over.
    for (Engine::Image* bar : {foreground, background})
    {
        if (Engine::RectTransform* rect = bar ? bar->rectTransform() : nullptr)
        {
            rect->SetSizeDelta(size);
        }
    }
    Engine::Image* damage = m_imageDamageBar.Get();
    if (m_displayHearts)
    {
        // The bars' objects go (with what hangs under them), or the image alone on this one.
        for (Engine::Image* bar : {foreground, background})
        {
            // A bar on this very object must not be deactivated, since that would switch off the
            // status bar and its hearts too; only its image is hidden.
            if (bar && bar->gameObject() != gameObject())
            {
                bar->gameObject()->SetActive(false);
            }
            else
            {
                Show(bar, false);
            }
        }
    }
    else if (damage)
    {
        if (Engine::RectTransform* rect = damage->rectTransform())
        {
            rect->SetSizeDelta(size);
        }
        // Starts full and is then drawn down by OnUpdate: for 6 of 10 it moves from 1 towards 0.6.
        damage->SetFillAmount(1.0f);
    }
    // The maximum goes first: while it is still 0, SetValue(6) would store 0.
    SetMaxValue(maxValue);
    SetValue(value);
    for (const Engine::Ref<StatusBarHeart>& heart : m_hearts)
    {
        if (StatusBarHeart* h = heart.Get())
        {
            h->SettleDamage(); // the first look shows no loss
        }
    }
}

void StatusBar::SetValue(int value)
{
    // The inner max keeps the upper bound from dropping below 0, which std::clamp requires. With
    // maximum 10, 12 becomes 10 and -3 becomes 0.
    const int clamped = std::clamp(value, 0, std::max(0, m_maxValue));
    const bool changed = clamped != m_value;
    m_value = clamped;
    // Bar mode needs no call here, as OnUpdate reads m_value itself.
    if (m_displayHearts && changed)
    {
        RefreshHearts();
    }
}

void StatusBar::SetMaxValue(int maxValue)
{
    m_maxValue = maxValue;
    if (!m_displayHearts)
    {
        return;
    }
    // Rounds down: with 2 points per heart, maximum 6 and maximum 7 both give 3 hearts.
    const int wanted = m_numHealthPointsPerHeart > 0 ? std::max(0, maxValue) / m_numHealthPointsPerHeart : 0;
    // Dead references go first, so the size counts living hearts and back() below can be
    // dereferenced.
    std::erase_if(m_hearts, [](const Engine::Ref<StatusBarHeart>& h) { return !h; });
    while (static_cast<int>(m_hearts.size()) > wanted)
    {
        Engine::Object::Destroy(m_hearts.back()->gameObject());
        m_hearts.pop_back();
    }
    const Engine::Template* heartTemplate = m_heartTemplate.Get();
    Engine::Transform* parent =
        m_layoutHearts ? static_cast<Engine::Transform*>(m_layoutHearts.Get()) : transform();
    // Hearts before this index may be in the middle of showing a loss, so only those from here on
    // are settled.
    const std::size_t firstNew = m_hearts.size();
    while (static_cast<int>(m_hearts.size()) < wanted)
    {
        Engine::GameObject* copy = heartTemplate ? Engine::Instantiate(*heartTemplate, parent) : nullptr;
        StatusBarHeart* heart = copy ? copy->GetComponent<StatusBarHeart>() : nullptr;
        // Covers a missing template and one without the component. The useless copy is destroyed,
        // and the loop stops because m_hearts would never reach the wanted size.
        if (!heart)
        {
            if (copy)
            {
                Engine::Object::Destroy(copy);
            }
            if (!m_missingHeartLogged)
            {
                Engine::Log::Error("StatusBar '{0}': no heart template with a StatusBarHeart", name());
                m_missingHeartLogged = true;
            }
            break;
        }
        m_hearts.emplace_back(heart);
    }
    // Needed even when the value is unchanged: new hearts still have the template's fill, and
    // settling copies whatever fill is set by then.
    RefreshHearts();
    for (std::size_t i = firstNew; i < m_hearts.size(); ++i)
    {
        m_hearts[i]->SettleDamage(); // a new heart shows no loss
    }
}

void StatusBar::RefreshHearts()
{
    for (std::size_t i = 0; i < m_hearts.size(); ++i)
    {
        if (StatusBarHeart* heart = m_hearts[i].Get())
        {
            heart->SetFill(StatusBarHeart::FillFor(static_cast<int>(i), m_value, m_numHealthPointsPerHeart));
        }
    }
}

float StatusBar::BarFill() const
{
    if (m_maxValue <= 0)
    {
        return 0.0f;
    }
    // The clamp counts when the maximum was lowered under the stored value: 8 of 5 gives 1, not
    // 1.6.
    return std::clamp(static_cast<float>(m_value) / static_cast<float>(m_maxValue), 0.0f, 1.0f);
}

float StatusBar::DamageBarFillAmount() const
{
    if (const Engine::Image* damage = m_imageDamageBar.Get())
    {
        return damage->fillAmount();
    }
    const Engine::Image* foreground = m_imageForegroundBar.Get();
    return foreground ? foreground->fillAmount() : 0.0f;
}

Engine::Vec2 StatusBar::OffsetToTarget() const
{
    const UISpaceConverter* follower = m_spaceConverter.Get();
    return follower ? follower->m_offsetToTarget : Engine::Vec2(0.0f);
}

// The offset lives in the converter that Create stores, so setting it before Create has no effect.
void StatusBar::SetOffsetToTarget(Engine::Vec2 offset)
{
    if (UISpaceConverter* follower = m_spaceConverter.Get())
    {
        follower->m_offsetToTarget = offset;
    }
}

void StatusBar::OnUpdate()
{
    if (!m_target)
    {
        return; // nothing followed (never created, or its object is gone)
    }
    const float fraction = StepFraction(m_damageBarLerpSpeed);
    if (m_displayHearts)
    {
        for (const Engine::Ref<StatusBarHeart>& heart : m_hearts)
        {
            if (StatusBarHeart* h = heart.Get())
            {
                h->StepDamage(fraction);
            }
        }
        return;
    }
    const float fill = BarFill();
    // The foreground jumps to the new fill at once; the slower damage bar leaves the gap that
    // shows the loss.
    if (Engine::Image* foreground = m_imageForegroundBar.Get())
    {
        foreground->SetFillAmount(fill);
    }
    if (Engine::Image* damage = m_imageDamageBar.Get())
    {
        // With fraction 0.25, from 1.0 towards 0.6, this gives 0.9 and then 0.825. It follows
        // gains the same way.
        damage->SetFillAmount(damage->fillAmount() + (fill - damage->fillAmount()) * fraction);
    }
    if (Engine::Text* text = m_textValue.Get())
    {
        text->SetText(std::to_string(m_value));
    }
}

} // namespace Helpers
