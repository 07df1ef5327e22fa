// UILevelSelection and UILevelElement: building the list from the level templates, the locks, and
// the switch to a chosen level.
#include "game/level/UILevelSelection.h"

#include "engine/core/GameObject.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/core/Functions.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelTemplateInfo.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::UILevelElement, "UILevelElement");
TOLLBROOK_REGISTER_COMPONENT(Game::UILevelSelection, "UILevelSelection");

// Reads all entries into one probe, base first, so a name or icon stated by an instance replaces
// that of its base. The output is written only after the last entry has been read without errors;
// on failure it keeps what the caller put in.
bool ReadLevelUIInfo(const Engine::Template& levelTemplate, LevelUIInfo& out, std::string& error)
{
    const std::vector<nlohmann::json> entries = RootComponentFields(levelTemplate.Json(), "LevelManager");
    if (entries.empty())
    {
        error = levelTemplate.Path() + ": the root has no LevelManager";
        return false;
    }
    // The component's own field list reads each entry in turn; nothing of the level is built.
    LevelManager probe;
    for (const nlohmann::json& fields : entries)
    {
        std::vector<std::string> errors;
        std::vector<Engine::PendingRef> refs;
        Engine::JsonFieldReader reader(fields, levelTemplate.Path(), "$ (LevelManager)", nullptr, errors,
                                       refs);
        probe.Fields(reader);
        // Stops at the first entry that fails and passes on only its first error.
        if (!errors.empty())
        {
            error = errors.front();
            return false;
        }
    }
    out.name = probe.m_nameInUI;
    out.icon = probe.m_iconInUI;
    return true;
}

// ---- element --------------------------------------------------------------------------------

void UILevelElement::Fields(Engine::FieldVisitor& f)
{
    f("m_imageIcon", m_imageIcon);
    f("m_textName", m_textName);
    f("m_button", m_button);
    f("m_currentHighlight", m_currentHighlight);
    f("m_lockObj", m_lockObj);
}

void UILevelElement::OnCreate()
{
    if (Engine::Button* button = m_button.Get())
    {
        m_click = button->onClick.Subscribe(
            [this]
            {
                // The callback is empty until the window sets it after creating the copy, and
                // calling an empty function object would throw.
                if (m_onClicked)
                {
                    m_onClicked(this);
                }
            });
    }
}

// Stores the lock state as well as showing it, because the window checks the stored flag again
// when a click arrives.
void UILevelElement::Mark(bool unlocked, bool isCurrent)
{
    Unlocked = unlocked;
    if (Engine::GameObject* lock = m_lockObj.Get())
    {
        lock->SetActive(!unlocked);
    }
    if (Engine::Button* button = m_button.Get())
    {
        button->SetInteractable(unlocked);
    }
    if (Engine::GameObject* highlight = m_currentHighlight.Get())
    {
        highlight->SetActive(isCurrent);
    }
}

// ---- window ---------------------------------------------------------------------------------

void UILevelSelection::Fields(Engine::FieldVisitor& f)
{
    UIWindow::Fields(f);
    f("m_elementTemplate", m_elementTemplate);
    f("m_elementParent", m_elementParent);
    f("m_buttonClose", m_buttonClose);
}

void UILevelSelection::OnCreate()
{
    UIWindow::OnCreate();
    if (Engine::Button* close = m_buttonClose.Get())
    {
        m_closeClick = close->onClick.Subscribe(
            [this]
            {
                // The manager is looked up at click time; without one the click does nothing.
                if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
                {
                    ui->DeactivateUIElement(this);
                }
            });
    }
    const SceneTemplateManager* templates = GameManager::GetSceneTemplateManager();
    Engine::RectTransform* parent = m_elementParent.Get();
    if (!templates || !parent || !m_elementTemplate)
    {
        Engine::Log::Error("UILevelSelection: {0}", !templates ? "no level template manager"
                                                    : !parent  ? "no element parent is set"
                                                               : "no element template is set");
        return;
    }
    // Makes one element per level, and the loop index becomes the level index that locks,
    // highlight and switching all rely on.
    for (int i = 0; i < templates->SceneCount(); ++i)
    {
        Engine::GameObject* copy = Engine::Instantiate(*m_elementTemplate.Get(), parent);
        UILevelElement* element = copy ? copy->GetComponent<UILevelElement>() : nullptr;
        if (!element)
        {
            Engine::Log::Error("UILevelSelection: the element template has no UILevelElement");
            return;
        }
        element->LevelIndex = i;
        LevelUIInfo info;
        std::string error;
        // Name and icon come from the template's fields alone. A level that cannot be read is
        // logged but still gets its element, so the list keeps one entry for each level and stays
        // in level order.
        if (const Engine::Template* levelTemplate = templates->SceneTemplate(i);
            levelTemplate && ReadLevelUIInfo(*levelTemplate, info, error))
        {
            if (Engine::Text* text = element->m_textName.Get())
            {
                text->SetText(info.name);
            }
            // A level that states no icon keeps the sprite the element template came with.
            if (Engine::Image* icon = element->m_imageIcon.Get(); icon && info.icon)
            {
                icon->SetSprite(info.icon);
            }
        }
        else
        {
            Engine::Log::Error("UILevelSelection: level {0}: {1}", i,
                               levelTemplate ? error : "its template could not be loaded");
        }
        // Elements only report the click; whether it leads to a switch is decided by the window.
        element->m_onClicked = [this](UILevelElement* clicked) { OnElementClicked(clicked); };
        m_elements.emplace_back(element);
    }
    // Sets the locks and the highlight of the new elements, which until now show whatever the
    // template had.
    Refresh();
}

void UILevelSelection::OnEnable()
{
    UIWindow::OnEnable();
    Functions::CloseAllOtherWindows(this);
    // Progress and the current level may have changed while the window was hidden, so the marks
    // are worked out again each time it is enabled.
    Refresh();
}

// The first level is open in any case, and level n opens once n levels are completed. With 2
// completed, indices 0, 1 and 2 are open and 3 is locked. Without save data the count is 0, so
// only index 0 is open.
void UILevelSelection::Refresh()
{
    const SaveDataManager* save = GameManager::GetSaveDataManager();
    const int completed = save ? save->Data().m_numCompletedLevels : 0;
    const int current = GameManager::CurrentLevelIndex();
    for (const Engine::Ref<UILevelElement>& ref : m_elements)
    {
        if (UILevelElement* element = ref.Get())
        {
            element->Mark(element->LevelIndex == 0 || completed >= element->LevelIndex,
                          element->LevelIndex == current);
        }
    }
}

void UILevelSelection::OnElementClicked(UILevelElement* element)
{
    GameManager* gm = GameManager::Instance();
    // This method is public and can be called without the button, so the lock is tested here too.
    // Choosing the level already being played does nothing and leaves the window open.
    if (!element || !element->Unlocked || element->LevelIndex == GameManager::CurrentLevelIndex() || !gm)
    {
        return;
    }
    if (Helpers::UIManager* ui = Helpers::UIManager::InstanceBase())
    {
        // The window is closed before the switch is requested.
        ui->DeactivateUIElement(this);
    }
    gm->SwitchLevel(element->LevelIndex, "", false);
}

} // namespace Game
