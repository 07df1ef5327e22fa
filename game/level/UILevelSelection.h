// The level selection window: one element per level template, in level order, with the level's
// icon and name as the template's root LevelManager states them; levels open up as they are
// finished, and a click on an open level switches to it.
#pragma once

#include "engine/core/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "helpers/ui/UIWindow.h"

#include <functional>
#include <string>
#include <vector>

namespace Game
{

// What the level selection shows of a level, read from the template without building it.
struct LevelUIInfo
{
    std::string name;
    Engine::AssetRef<Engine::Sprite> icon;
};
// False (with the reason) when the template's root has no LevelManager or its fields do not read.
bool ReadLevelUIInfo(const Engine::Template& levelTemplate, LevelUIInfo& out, std::string& error);

class UILevelElement final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;

    // Lock object only while locked, button only while unlocked, highlight on the current level.
    void Mark(bool unlocked, bool isCurrent);

    Engine::Ref<Engine::Image> m_imageIcon;
    Engine::Ref<Engine::Text> m_textName;
    Engine::Ref<Engine::Button> m_button;
    Engine::Ref<Engine::GameObject> m_currentHighlight;
    Engine::Ref<Engine::GameObject> m_lockObj;
    int LevelIndex = 0;
    bool Unlocked = false;
    std::function<void(UILevelElement*)> m_onClicked;

private:
    Engine::Subscription m_click; // goes with this element
};

class UILevelSelection final : public Helpers::UIWindow
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnEnable() override;

    const std::vector<Engine::Ref<UILevelElement>>& Elements() const { return m_elements; }
    void OnElementClicked(UILevelElement* element);

    Engine::AssetRef<Engine::Template> m_elementTemplate;
    Engine::Ref<Engine::RectTransform> m_elementParent;
    Engine::Ref<Engine::Button> m_buttonClose;

private:
    void Refresh();
    std::vector<Engine::Ref<UILevelElement>> m_elements;
    Engine::Subscription m_closeClick; // goes with this window
};

} // namespace Game
