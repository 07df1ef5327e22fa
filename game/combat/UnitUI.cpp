/*
 * Draws a health bar that follows its character, runs the death window and shows the progress of a
 * unit spawner. The health bar does nothing until Create binds it to a character; from then on
 * Step places and fills it after each frame's update and removes it once the character is gone.
 * The death window can end by a watched ad, a revive from elsewhere or the close button, and these
 * paths check whether it is already closing, because one of them can set off another. The spawn
 * progress only reads the spawners and passes the value to ShowFill.
 */
#include "game/combat/UnitUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/ui/Selectable.h"
#include "game/combat/UnitGrid.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/RewardedAdButtonStandIn.h"
#include "helpers/ui/UIManager.h"

#include <algorithm>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UIHealthBar, "UIHealthBar");
TOLLBROOK_REGISTER_COMPONENT(Game::UIDeath, "UIDeath");
TOLLBROOK_REGISTER_COMPONENT(Game::UISpawnTimerProgress, "UISpawnTimerProgress");

// ---- health bar -----------------------------------------------------------------------------

float UIHealthBar::HealthFraction(int health, int maxHealth)
{
    if (maxHealth <= 0)
    {
        return 0.0f;
    }
    // The casts come before the division, since whole numbers would turn 3 / 4 into 0 instead of
    // 0.75. The clamp keeps health above the maximum at a full bar.
    return std::clamp(static_cast<float>(health) / static_cast<float>(maxHealth), 0.0f, 1.0f);
}

void UIHealthBar::Fields(Engine::FieldVisitor& f)
{
    f("m_fillImage", m_fillImage);
    f("m_lerpSpeed", m_lerpSpeed);
}

void UIHealthBar::OnCreate()
{
    // Step scales from this stored value each time; scaling the current value instead would
    // multiply the bar's size again every frame.
    m_defaultScale = transform()->localScale();
}

float UIHealthBar::Fill() const
{
    const Engine::Image* fill = m_fillImage.Get();
    return fill ? fill->fillAmount() : 0.0f;
}

void UIHealthBar::Create(CharacterStatus* character)
{
    m_charStatus = character;
    // Tells Step that a missing character now means it is gone, not that none has been set yet.
    m_created = true;
    if (character && !character->m_showHealthbar)
    {
        if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
        {
            ui->RemoveUIElement(this);
        }
        else
        {
            Engine::Object::Destroy(gameObject());
        }
        return;
    }
    if (Engine::Image* fill = m_fillImage.Get(); fill && character)
    {
        // Set outright, so a new bar starts at the character's real health and does not glide
        // there from the image's old fill.
        fill->SetFillAmount(HealthFraction(character->Health(), character->GetStats().maxHealth));
    }
    // Places the bar at once instead of leaving it at its original spot until the next late
    // update.
    Step();
}

void UIHealthBar::Step()
{
    if (!m_created || Removed())
    {
        return;
    }
    CharacterStatus* character = m_charStatus.Get();
    if (!character)
    {
        // Cleared before the removal, so that later steps return early and the removal is
        // requested only once.
        m_created = false;
        if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
        {
            ui->RemoveUIElement(this);
        }
        else
        {
            Engine::Object::Destroy(gameObject());
        }
        return;
    }
    // Looked up only while the reference is empty, which also finds a new main camera after the
    // old one has been destroyed.
    if (!m_camera)
    {
        m_camera = Engine::Camera::main();
    }
    if (const Engine::Camera* camera = m_camera.Get())
    {
        // The overlay canvas's world space is screen pixels.
        const Engine::Vec3 screen =
            camera->WorldToScreenPoint(character->GetPosition() + character->m_healthBarOffsetWorldSpace);
        transform()->SetPosition(Engine::Vec3(screen.x, screen.y, 0.0f));
    }
    transform()->SetLocalScale(m_defaultScale * character->m_healthBarScale);
    if (Engine::Image* fill = m_fillImage.Get())
    {
        const float target = HealthFraction(character->Health(), character->GetStats().maxHealth);
        // Clamped: a long frame reaches the target, never passes it.
        const float t = std::min(1.0f, m_lerpSpeed * Engine::Time::UnscaledDeltaTime());
        fill->SetFillAmount(fill->fillAmount() + (target - fill->fillAmount()) * t);
        fill->SetColor(character->m_healthBarColor);
    }
}

// ---- death window ---------------------------------------------------------------------------

void UIDeath::Fields(Engine::FieldVisitor& f)
{
    UIWindow::Fields(f);
    f("m_rvButtonRevive", m_rvButtonRevive);
    f("m_buttonClose", m_buttonClose);
}

void UIDeath::OnCreate()
{
    UIWindow::OnCreate();
    if (GameRewardedAdButtonStandIn* revive = m_rvButtonRevive.Get())
    {
        // The callback holds a plain pointer to this window; StartClose destroys the button that
        // carries it.
        revive->Create({}, [this](bool watched) { OnRVClosed(watched); });
    }
    if (Engine::Button* close = m_buttonClose.Get())
    {
        m_closeSubscription = close->onClick.Subscribe([this] { OnClickedClose(); });
    }
    m_revivedSubscription = LevelManager::OnPlayerRevived.Subscribe(
        [this](int)
        {
            // The notice also arrives during OnRVClosed, and may come when the window is already
            // on its way out, which must not start a second close.
            if (!IsClosing() && !Removed())
            {
                Close();
            }
        });
}

void UIDeath::Close()
{
    if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
    {
        ui->RemoveUIElement(this);
    }
    else
    {
        StartClose(Helpers::FinalAction::DestroySelf);
    }
}

void UIDeath::OnRVClosed(bool watched)
{
    // An ad that was not watched to the end leaves the window open, so the player can still
    // choose.
    if (!watched || IsClosing())
    {
        return;
    }
    if (LevelManager* level = LevelManager::Instance())
    {
        if (CharacterStatus* player = level->PlayerStatus())
        {
            player->Revive(); // closes the window through the revive notification
        }
    }
    // Catches the cases where no notice closed the window, such as a missing level or player.
    if (!IsClosing() && !Removed())
    {
        Close();
    }
}

void UIDeath::OnClickedClose()
{
    // A second click while the window closes would otherwise report the refusal and restart the
    // level again.
    if (IsClosing() || Removed())
    {
        return;
    }
    if (LevelManager* level = LevelManager::Instance())
    {
        level->OnPlayerDeniedRevive();
    }
    if (GameManager* game = GameManager::Instance())
    {
        game->RestartLevel();
    }
    Close();
}

void UIDeath::StartClose(Helpers::FinalAction finalAction)
{
    // The button goes before the closing starts, so no revive can be requested from a window that
    // is closing. The reset reference makes a repeated call skip this step.
    if (GameRewardedAdButtonStandIn* revive = m_rvButtonRevive.Get())
    {
        Engine::Object::Destroy(revive->gameObject());
        m_rvButtonRevive.Reset();
    }
    UIWindow::StartClose(finalAction);
}

// ---- spawn progress -------------------------------------------------------------------------

void UISpawnTimerProgress::Fields(Engine::FieldVisitor& f)
{
    f("m_unitSpawners", m_unitSpawners);
    f("m_fillImageParent", m_fillImageParent);
    f("m_fillImageTimerProgress", m_fillImageTimerProgress);
    f("m_fillBarTimerProgress", m_fillBarTimerProgress);
}

void UISpawnTimerProgress::OnStart()
{
    if (const Engine::Transform* bar = m_fillBarTimerProgress.Get())
    {
        // Must be read before ShowFill(0) below, which sets the x scale to 0; read afterwards, the
        // full width would be lost and the bar would stay at 0.
        m_fillBarFullScaleX = bar->localScale().x;
    }
    ShowFill(0.0f);
}

void UISpawnTimerProgress::ShowFill(float fill)
{
    m_fill = std::clamp(fill, 0.0f, 1.0f);
    if (Engine::Image* image = m_fillImageTimerProgress.Get())
    {
        image->SetFillAmount(m_fill);
    }
    if (Engine::Transform* bar = m_fillBarTimerProgress.Get())
    {
        Engine::Vec3 scale = bar->localScale();
        // Computed from the full scale, not the current one: a full scale of 4 at a fill of 0.25
        // gives 1, however often it is called.
        scale.x = m_fillBarFullScaleX * m_fill;
        bar->SetLocalScale(scale);
    }
}

void UISpawnTimerProgress::OnUpdate()
{
    const UnitSpawner* shown = nullptr;
    for (const Engine::Ref<UnitSpawner>& spawner : m_unitSpawners)
    {
        if (const UnitSpawner* s = spawner.Get(); s && s->gameObject()->activeInHierarchy())
        {
            // The loop does not stop at a match, so with several active spawners the last in the
            // list is shown.
            shown = s;
        }
    }
    // Switches the parent only when its state differs from the wanted one. With no active spawner
    // the fill keeps its last value.
    if (Engine::GameObject* parent = m_fillImageParent.Get();
        parent && parent->activeSelf() != (shown != nullptr))
    {
        parent->SetActive(shown != nullptr);
    }
    if (shown)
    {
        ShowFill(shown->SpawnTimerProgress());
    }
}

} // namespace Game
