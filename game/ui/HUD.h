// HUD: the in-game overlay at the top of the screen. For now it shows the level number, opens the
// level selection, hides the first-tap hint at the first press of a level (which starts the
// level) and shows it again when a level has loaded.
#pragma once

#include "engine/core/Services.h"
#include "engine/core/Template.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/core/GameTypes.h"
#include "game/loot/LootCountManager.h"
#include "helpers/events/IEventListener.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UIJoystick.h"

#include <string>
#include <vector>

namespace Game
{

class HUD final : public Helpers::UIElement, public Helpers::IEventListener
{
public:
    static HUD* Instance() { return Engine::Services::Get<HUD>(); }

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnStart() override;
    void OnUpdate() override;
    void OnDestroy() override;
    void OnEvent(const Helpers::BaseEvent& baseEvent) override;

    void OnButtonLevelSelection();

    Engine::AssetRef<Engine::Template> m_levelSelectionTemplate;
    Engine::Ref<Engine::GameObject> m_parentOfAll;
    Engine::Ref<Engine::Text> m_textLevel;
    std::string m_levelFormat = "LEVEL {0}";
    Engine::Ref<Engine::GameObject> m_objDisableOnFirstInput;
    Engine::Ref<Engine::Button> m_buttonLevelSelection;
    Engine::Ref<Helpers::UIJoystick> m_joystick; // read by the player's input
    // One per loot type, indexed by LootType.
    std::vector<Engine::Ref<LootCountDisplay>> m_lootCountDisplays;

    // Where loot flyers of that type fly: its counter's flyer target (nullptr when none).
    Engine::Transform* GetLootTypeDisplayTransform(LootType lootType) const;

private:
    Engine::Subscription m_levelSelectionClick; // goes with the HUD
    bool m_listening = false;
};

} // namespace Game
