// Functions::CloseAllOtherWindows: the windows a level switch closes, through the UI manager.
#include "game/core/Functions.h"

#include "helpers/ui/UILayer.h"
#include "helpers/ui/UIManager.h"

#include <array>

namespace Game
{

void Functions::CloseAllOtherWindows(Helpers::UIElement* ignoreElement)
{
    Helpers::UIManager* ui = Helpers::UIManager::InstanceBase();
    if (!ui)
    {
        return; // no UI yet (start-up, tools): nothing is open
    }
    // Closing erases elements from the manager's registry, so every element to close is
    // collected first, over all three layers, and closed afterwards in layer order. An element
    // that a close before it took down with it is skipped.
    constexpr std::array<int, 3> LAYERS = {Helpers::UILayer::NpcWindow, Helpers::UILayer::Default,
                                           Helpers::UILayer::PopupWindow};
    Helpers::UIElement* const ignore[] = {ignoreElement};
    std::vector<Engine::Ref<Helpers::UIElement>> toClose;
    for (int layer : LAYERS)
    {
        for (Helpers::UIElement* element : ui->GetAllUIElements(layer, ignore))
        {
            toClose.emplace_back(element);
        }
    }
    for (const Engine::Ref<Helpers::UIElement>& element : toClose)
    {
        if (Helpers::UIElement* e = element.Get())
        {
            ui->CloseUIElement(e);
        }
    }
}

} // namespace Game
