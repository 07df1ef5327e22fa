/*
 * Shows what a construction site still needs by polling it on each update; the site is never told
 * about the display. The first update builds the rows. Each update then passes the site's counts
 * to the rows, lets their numbers glide, and derives from the glided values which rows are
 * visible, where they stack and how full the bar is. Because the glided values count and not the
 * site's own, the display trails a payment and hides only once the numbers have run down.
 */
#include "game/production/ConstructionDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/text/WorldText.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameManager.h"
#include "game/production/ConstructionTrigger.h"

#include <algorithm>
#include <cmath>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::ConstructionDisplayElement, "ConstructionDisplayElement");
TOLLBROOK_REGISTER_COMPONENT(Game::ConstructionDisplay, "ConstructionDisplay");

void ConstructionDisplayElement::SetValues(LootType lootType, int countLeft, float textAnimDuration,
                                           const GameManagerData* data)
{
    m_lootType = lootType;
    m_textAnimator.Reset(countLeft, true, textAnimDuration, EPSILON);
    const GameManagerData& config = data ? *data : GameManager::Data();
    const auto index = static_cast<std::size_t>(lootType);
    Engine::SpriteRenderer* icon = m_imageLootIcon.Get();
    if (icon && index < config.m_lootIconsByType.size())
    {
        if (const Engine::Sprite* sprite = config.m_lootIconsByType[index].Get())
        {
            icon->SetSprite(sprite->sharedTexture(),
                            {sprite->uvMin().x, sprite->uvMin().y, sprite->uvMax().x, sprite->uvMax().y});
        }
    }
    WriteText();
}

void ConstructionDisplayElement::UpdateManually(int countLeft)
{
    // The comparison is with the target, not with the number on screen. While a row glides from 10
    // to 4, a count of 6 is a rise and jumps, even if the row still shows 9.
    if (countLeft > m_textAnimator.TargetValue())
    {
        m_textAnimator.Reset(countLeft, true, m_textAnimator.Duration(), EPSILON);
    }
    else
    {
        m_textAnimator.SetTargetValue(countLeft);
    }
    m_textAnimator.Update();
    WriteText();
}

void ConstructionDisplayElement::WriteText()
{
    if (Engine::WorldText* text = m_textCountLeft.Get())
    {
        text->SetText(m_textAnimator.Text());
    }
}

void ConstructionDisplay::Fields(Engine::FieldVisitor& f)
{
    f("m_constructionTrigger", m_constructionTrigger);
    f("m_elementTemplate", m_elementTemplate);
    f("m_elementParent", m_elementParent);
    f("m_textAnimDuration", m_textAnimDuration);
    f("m_rowSpacing", m_rowSpacing);
    f("m_progressImage", m_progressImage);
}

void ConstructionDisplay::FirstFrame()
{
    // Set before the early returns below, so a missing site or template is logged once and not on
    // each update.
    m_started = true;
    if (Engine::Transform* bar = m_progressImage.Get())
    {
        // The initial width is kept as the full width, because OnUpdate overwrites the scale.
        // Taking the current scale as the base each time would shrink the bar again and again.
        m_progressFullScaleX = bar->localScale().x;
    }
    m_fillAmount = 0.0f;
    const ConstructionTrigger* site = m_constructionTrigger.Get();
    if (!site)
    {
        Engine::Log::Error("ConstructionDisplay '{0}': no construction site is set", gameObject()->name());
        return;
    }
    if (!m_elementTemplate)
    {
        Engine::Log::Error("ConstructionDisplay '{0}': no row template is set", gameObject()->name());
        return;
    }
    Engine::Transform* parent = m_elementParent ? m_elementParent.Get() : transform();
    // Types the site does not need now get a row as well, starting hidden, since a later level may
    // ask for them.
    for (int t = 0; t < static_cast<int>(LootType::Count); ++t)
    {
        const auto type = static_cast<LootType>(t);
        Engine::GameObject* row = Engine::Instantiate(*m_elementTemplate.Get(), parent);
        ConstructionDisplayElement* element = row ? row->GetComponent<ConstructionDisplayElement>() : nullptr;
        if (!element)
        {
            Engine::Log::Error(
                "ConstructionDisplay '{0}': the row template {1} has no ConstructionDisplayElement",
                gameObject()->name(), m_elementTemplate.Path());
            if (row)
            {
                Engine::GameObject::Destroy(row);
            }
            // The template would fail for the other types too, so the loop ends here. With no rows
            // the total is 0, so the bar counts as full and the children are hidden.
            return;
        }
        const int left = site->GetCountLeft(type);
        element->SetValues(type, left, m_textAnimDuration, m_dataOverride);
        row->SetActive(left > 0);
        m_elements.emplace_back(element);
    }
}

void ConstructionDisplay::SetChildrenActive(bool active)
{
    if (active == m_childrenShown)
    {
        return;
    }
    // Only the children are switched. This object stays active, so a later update can show them
    // again when the site asks for more.
    m_childrenShown = active;
    Engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i)
    {
        t->GetChild(i)->gameObject()->SetActive(active);
    }
}

void ConstructionDisplay::OnUpdate()
{
    if (!m_started)
    {
        FirstFrame();
    }
    const ConstructionTrigger* site = m_constructionTrigger.Get();
    if (!site)
    {
        return;
    }
    double sum = 0.0;
    int total = 0;
    int shown = 0;
    for (const auto& ref : m_elements)
    {
        ConstructionDisplayElement* element = ref.Get();
        if (!element)
        {
            continue;
        }
        element->UpdateManually(site->GetCountLeft(element->Type()));
        // The fraction is dropped, so a row gliding through 0.6 is already hidden and adds nothing
        // to the sum.
        const double value = std::trunc(element->AnimatedValue());
        const bool visible = value > 0.0;
        element->gameObject()->SetActive(visible);
        if (visible)
        {
            // Only visible rows are counted, so the list closes up over hidden ones: with a
            // spacing of 0.6 the third visible row sits at -1.2.
            element->transform()->SetLocalPosition({0.0f, -m_rowSpacing * static_cast<float>(shown), 0.0f});
            sum += value;
            ++shown;
        }
        // Hidden rows still count towards the total, or the bar would fall back when a type is
        // paid off. With 20 wood paid in full and 15 of 30 gold left, the fill is 1 - 15 / 50 =
        // 0.7, not 0.5.
        total += site->GetMaxCount(element->Type());
    }
    // A site that needs nothing (a finished one) is full, not 0 / 0.
    m_fillAmount = total > 0
                       ? std::clamp(1.0f - static_cast<float>(sum / static_cast<double>(total)), 0.0f, 1.0f)
                       : 1.0f;
    if (Engine::Transform* bar = m_progressImage.Get())
    {
        Engine::Vec3 scale = bar->localScale();
        scale.x = m_progressFullScaleX * m_fillAmount;
        bar->SetLocalScale(scale);
    }
    SetChildrenActive(sum > 0.0);
}

} // namespace Game
