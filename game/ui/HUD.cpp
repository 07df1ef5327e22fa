// HUD: level number, the level-selection button, and the first-tap hint that starts the level.
#include "game/ui/HUD.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameUIManager.h"
#include "helpers/core/HelperFunctions.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/ui/UILayer.h"

namespace Game
{

// Keeps the in-game overlay in step with the level by polling LevelManager on every update, and
// turns the first press into the start of the level. The hint object doubles as the state for
// this: while it is active the HUD waits for a press, and hiding it uses that press up. A
// LoadingSceneTemplateEvent with a newly loaded scene activates the hint again, which arms the
// next start. The level-selection button works apart from this, through its click subscription.
TOLLBROOK_REGISTER_COMPONENT(Game::HUD, "HUD");

void HUD::Fields(Engine::FieldVisitor& f)
{
    f("m_levelSelectionTemplate", m_levelSelectionTemplate);
    f("m_parentOfAll", m_parentOfAll);
    f("m_textLevel", m_textLevel);
    f("m_levelFormat", m_levelFormat);
    f("m_objDisableOnFirstInput", m_objDisableOnFirstInput);
    f("m_buttonLevelSelection", m_buttonLevelSelection);
    f("m_joystick", m_joystick);
    f("m_lootCountDisplays", m_lootCountDisplays);
}

// Gives nullptr for a type outside the list, an empty slot or a display without a target. With
// three displays, types 0 to 2 have a slot and type 3 has none.
Engine::Transform* HUD::GetLootTypeDisplayTransform(LootType lootType) const
{
    const auto index = static_cast<std::size_t>(lootType);
    if (static_cast<int>(lootType) < 0 || index >= m_lootCountDisplays.size())
    {
        return nullptr;
    }
    const LootCountDisplay* display = m_lootCountDisplays[index].Get();
    return display ? display->m_flyerTarget.Get() : nullptr;
}

void HUD::OnCreate()
{
    Engine::Services::Set(this);
    if (Engine::Button* button = m_buttonLevelSelection.Get())
    {
        m_levelSelectionClick = button->onClick.Subscribe([this] { OnButtonLevelSelection(); });
    }
}

void HUD::OnStart()
{
    Helpers::EventManager::AddListener(this, Helpers::LoadingSceneTemplateEvent::ID);
    m_listening = true;
    // Sets the label and visibility at once instead of leaving the template's values up until the
    // next update.
    OnUpdate();
}

void HUD::OnDestroy()
{
    // OnDestroy can come without OnStart having run, so the listener is removed only if it was
    // added.
    if (m_listening)
    {
        Helpers::EventManager::RemoveListener(this, Helpers::LoadingSceneTemplateEvent::ID);
        m_listening = false;
    }
    Engine::Services::Clear(this);
}

void HUD::OnEvent(const Helpers::BaseEvent& baseEvent)
{
    // The id must be checked first, because the static_cast below has no runtime check of its own.
    if (baseEvent.id != Helpers::LoadingSceneTemplateEvent::ID)
    {
        return;
    }
    const auto& e = static_cast<const Helpers::LoadingSceneTemplateEvent&>(baseEvent);
    if (e.newSceneLoaded)
    {
        if (Engine::GameObject* hint = m_objDisableOnFirstInput.Get())
        {
            hint->SetActive(true);
        }
    }
}

void HUD::OnUpdate()
{
    // Without a level nothing below runs, so a press made now is not taken as the first input.
    LevelManager* level = LevelManager::Instance();
    if (!level)
    {
        return;
    }
    if (Engine::GameObject* all = m_parentOfAll.Get())
    {
        const bool show = level->State() != LevelState::Dead && level->State() != LevelState::Won;
        // SetActive is called only on a change, not on every update.
        if (all->activeSelf() != show)
        {
            all->SetActive(show);
        }
    }
    if (Engine::Text* text = m_textLevel.Get())
    {
        // The level index counts from 0 and the label from 1: index 0 shows as "LEVEL 1" with the
        // default format.
        text->SetText(
            Helpers::HelperFunctions::FormatWithNumber(m_levelFormat, GameManager::CurrentLevelIndex() + 1));
    }
    Engine::GameObject* hint = m_objDisableOnFirstInput.Get();
    const GameUIManager* ui = GameUIManager::Instance();
    // A press made before the privacy policy is done is ignored and leaves the hint up, so the
    // level waits for a later one. With no hint object set, OnFirstInput is never called from
    // here.
    if (Engine::Input::GetPointerDown() && ui && ui->IsPrivacyPolicyDone() && hint && hint->activeSelf())
    {
        // Hidden before the level is told, so the press is already used up when OnFirstInput runs.
        hint->SetActive(false);
        level->OnFirstInput();
    }
}

void HUD::OnButtonLevelSelection()
{
    GameUIManager* ui = GameUIManager::Instance();
    // If both the manager and the template are missing, the log names the manager.
    if (!ui || !m_levelSelectionTemplate)
    {
        Engine::Log::Error("HUD: cannot open the level selection ({0})",
                           ui ? "no template is set" : "no UI manager");
        return;
    }
    ui->ActivateUniqueUIElement(*m_levelSelectionTemplate.Get(), Helpers::UILifeTime::Permanent, false,
                                Helpers::UILayer::PopupWindow);
}

} // namespace Game
