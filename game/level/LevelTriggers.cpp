// Start-fight zone and button, finish zone, player-level gate and arena sign.
#include "game/level/LevelTriggers.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/navigation/NavMesh.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameUIManager.h"
#include "helpers/core/HelperFunctions.h"
#include "helpers/ui/UILayer.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UIStartFight, "UIStartFight");
TOLLBROOK_REGISTER_COMPONENT(Game::TriggerStartFight, "TriggerStartFight");
TOLLBROOK_REGISTER_COMPONENT(Game::TriggerCompleteLevel, "TriggerCompleteLevel");
TOLLBROOK_REGISTER_COMPONENT(Game::PlayerLevelEnabler, "PlayerLevelEnabler");
TOLLBROOK_REGISTER_COMPONENT(Game::DungeonDisplay, "DungeonDisplay");

// Tests the collider's own object first and the object of its rigidbody second, so an untagged
// child collider still counts when the body it belongs to carries the player tag. Null gives
// false.
bool IsPlayerCollider(const Engine::Collider* collider)
{
    // The player's own trigger volumes (melee reach, weapon, loot pickup) are not its body: one
    // of them leaving a zone is not the player leaving it.
    if (!collider || collider->isTrigger())
    {
        return false;
    }
    if (collider->gameObject()->CompareTag(LevelManager::PLAYER_TAG))
    {
        return true;
    }
    const Engine::Rigidbody* body = collider->attachedRigidbody();
    return body && body->gameObject()->CompareTag(LevelManager::PLAYER_TAG);
}

// ---- start fight ----------------------------------------------------------------------------

void UIStartFight::OnCreate()
{
    if (Engine::Button* button = m_buttonStartFight.Get())
    {
        // The handler captures nothing and looks the level up at click time, so it holds no
        // pointer to a level that may be gone by then.
        m_click = button->onClick.Subscribe(
            []
            {
                if (LevelManager* level = LevelManager::Instance())
                {
                    level->StartFighting();
                }
            });
    }
}

bool TriggerStartFight::IsElementShown() const
{
    const UIStartFight* element = m_element.Get();
    // An element that is closing is still active, so the active flag alone would report it as
    // shown and the update would ask for it to be hidden again.
    return element && element->gameObject()->activeSelf() && !element->IsClosing();
}

void TriggerStartFight::HideElement()
{
    UIStartFight* element = m_element.Get();
    GameUIManager* ui = GameUIManager::Instance();
    if (element && ui)
    {
        ui->DeactivateUIElement(element);
    }
}

// The fight can begin while the player is still inside the zone, and then no exit event comes to
// remove the button. The state is therefore checked here on each update.
void TriggerStartFight::OnUpdate()
{
    const LevelManager* level = LevelManager::Instance();
    if (level && level->State() == LevelState::Fighting && IsElementShown())
    {
        HideElement();
    }
}

void TriggerStartFight::OnTriggerEnter(Engine::Collider* other)
{
    if (!IsPlayerCollider(other))
    {
        return;
    }
    const LevelManager* level = LevelManager::Instance();
    GameUIManager* ui = GameUIManager::Instance();
    // Nothing is offered during a fight, or when the level, the UI manager or the template is
    // absent.
    if (!level || level->State() == LevelState::Fighting || !ui || !m_uiElementTemplate)
    {
        return;
    }
    // The reference is kept so that the exit event and the update can close this same element
    // later.
    m_element = ui->ActivateUnique<UIStartFight>(*m_uiElementTemplate.Get(), Helpers::UILifeTime::Permanent,
                                                 false, Helpers::UILayer::Default);
}

void TriggerStartFight::OnTriggerExit(Engine::Collider* other)
{
    if (IsPlayerCollider(other))
    {
        HideElement(); // nothing when no element was ever opened
    }
}

// ---- finish ---------------------------------------------------------------------------------

void TriggerCompleteLevel::Fields(Engine::FieldVisitor& f)
{
    f("m_animator", m_animator);
    f("m_animTriggerParamName", m_animTriggerParamName);
    f("m_delayCompleteLevel", m_delayCompleteLevel, Engine::FieldRanges::Seconds);
}

// Reached from both the enter and the stay event. The stay event matters when the fight is won
// with the player already in the zone, since no new enter event follows then.
void TriggerCompleteLevel::TryArm(Engine::Collider* other)
{
    // Stay events keep arriving while the player stands here. Without the two timer checks each of
    // them would restart the delay, and the level would not complete until the player left.
    if (!IsPlayerCollider(other) || m_timer.IsRunning() || m_timer.Elapsed())
    {
        return;
    }
    const LevelManager* level = LevelManager::Instance();
    if (!level || !level->HasWon())
    {
        return;
    }
    m_timer.Start(m_delayCompleteLevel, false);
    // The animation is optional: with no animator set, the delay still runs and the level still
    // completes.
    if (Engine::Animator* animator = m_animator.Get())
    {
        animator->SetTrigger(m_animTriggerParamName);
    }
}

void TriggerCompleteLevel::OnUpdate()
{
    m_timer.UpdateScaled();
    if (m_timer.Elapsed())
    {
        // Stopped before the level is told, so that one elapsed delay leads to one completion
        // call.
        m_timer.Stop();
        if (LevelManager* level = LevelManager::Instance())
        {
            level->CompleteLevel();
        }
    }
}

// ---- player-level gate ----------------------------------------------------------------------

void PlayerLevelEnabler::Fields(Engine::FieldVisitor& f)
{
    f("m_minPlayerLevel", m_minPlayerLevel);
    f("m_textMesh", m_textMesh);
    f("m_levelTextFormat", m_levelTextFormat);
    f("m_objectsToEnable", m_objectsToEnable);
    f("m_objectsToDisable", m_objectsToDisable);
    f("m_collidersToEnable", m_collidersToEnable);
    f("m_collidersToDisable", m_collidersToDisable);
}

// Writes the required level on the sign, expands the collider lists once, and then applies the
// gate at once so that it does not wait for the first regular update.
void PlayerLevelEnabler::OnStart()
{
    if (Engine::WorldText* text = m_textMesh.Get())
    {
        text->SetText(Helpers::HelperFunctions::FormatWithNumber(m_levelTextFormat, m_minPlayerLevel));
    }
    // A reference names one collider but stands for all colliders on its object. Empty references
    // are skipped. Two references to the same object add its colliders twice, which does no harm
    // because the update writes only on a difference.
    const auto gather = [](const std::vector<Engine::Ref<Engine::Collider>>& from,
                           std::vector<Engine::Ref<Engine::Collider>>& into)
    {
        for (const Engine::Ref<Engine::Collider>& c : from)
        {
            if (const Engine::Collider* collider = c.Get())
            {
                for (Engine::Collider* each : collider->gameObject()->GetComponents<Engine::Collider>())
                {
                    into.emplace_back(each);
                }
            }
        }
    };
    gather(m_collidersToEnable, m_collEnable);
    gather(m_collidersToDisable, m_collDisable);
    OnUpdate();
}

bool PlayerLevelEnabler::IsOpen() const
{
    const StandIns::ExperienceBar* bar = StandIns::ExperienceBar::Instance();
    // The bar's level counts from 0 and the minimum from 1. With a minimum of 2 the gate opens
    // once the bar shows 1 or more.
    return bar && bar->ShownPlayerLevel() >= m_minPlayerLevel - 1;
}

// Compares each target with the wanted state and writes only where they differ, so the change flag
// is set on a transition and stays false on a settled gate.
void PlayerLevelEnabler::OnUpdate()
{
    const bool open = IsOpen();
    bool changed = false;
    const auto setObjects = [&changed](const std::vector<Engine::Ref<Engine::GameObject>>& list, bool active)
    {
        for (const Engine::Ref<Engine::GameObject>& ref : list)
        {
            // Compares the object's own flag, not whether it is active in the hierarchy. An object
            // under an inactive parent would otherwise look wrong on each update and be written
            // again.
            if (Engine::GameObject* go = ref.Get(); go && go->activeSelf() != active)
            {
                go->SetActive(active);
                changed = true;
            }
        }
    };
    const auto setColliders = [&changed](const std::vector<Engine::Ref<Engine::Collider>>& list, bool enabled)
    {
        for (const Engine::Ref<Engine::Collider>& ref : list)
        {
            if (Engine::Collider* c = ref.Get(); c && c->enabled() != enabled)
            {
                c->SetEnabled(enabled);
                changed = true;
            }
        }
    };
    // An object or collider must be in only one of the two opposite lists. In both, it would be
    // switched on and off again on each update, and the navigation mesh would be marked dirty each
    // time.
    setObjects(m_objectsToEnable, open);
    setObjects(m_objectsToDisable, !open);
    setColliders(m_collEnable, open);
    setColliders(m_collDisable, !open);
    if (changed)
    {
        Engine::NavMesh::MarkDirty(gameObject()); // a gate that opens may open a way
    }
}

// ---- arena sign -----------------------------------------------------------------------------

void DungeonDisplay::OnUpdate()
{
    Engine::WorldText* text = m_textWorldSpaceDungeonIndex.Get();
    const SaveDataManager* save = GameManager::GetSaveDataManager();
    if (text && save)
    {
        // The saved count is raised by one for display: a count of 4 gives "ARENA 5" with the
        // default format.
        std::string shown = Helpers::HelperFunctions::FormatWithNumber(m_dungeonIndexFormatString,
                                                                       save->Data().m_levelCount + 1);
        // The text is built on each update but handed over only when it differs, so an unchanged
        // number causes no text update.
        if (text->m_text != shown)
        {
            text->SetText(std::move(shown));
        }
    }
}

} // namespace Game
