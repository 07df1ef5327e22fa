// ButtonSoundHandler: on a button, plays "button_click" when pressed and "button_click_release"
// when released, through the current audio manager.
#pragma once

#include "engine/core/Component.h"
#include "engine/ui/PointerEvents.h"

namespace Helpers
{

class ButtonSoundHandler final : public Engine::Behaviour,
                                 public Engine::IPointerDownHandler,
                                 public Engine::IPointerUpHandler
{
public:
    static constexpr const char* SOUND_PRESS = "button_click";
    static constexpr const char* SOUND_RELEASE = "button_click_release";

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
};

} // namespace Helpers
