// ButtonSoundHandler: press and release sounds.
#include "helpers/audio/ButtonSoundHandler.h"

#include "engine/core/Registry.h"
#include "helpers/audio/BaseAudioManager2D.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::ButtonSoundHandler, "ButtonSoundHandler");

void ButtonSoundHandler::OnPointerDown(Engine::PointerEventData&)
{
    // Without a current manager the press is simply silent.
    if (BaseAudioManager2D* audio = BaseAudioManager2D::InstanceBase())
    {
        audio->PlaySound(SOUND_PRESS);
    }
}

void ButtonSoundHandler::OnPointerUp(Engine::PointerEventData&)
{
    // Looked up afresh instead of being kept from the press, since the manager may have gone or
    // been replaced while the button was held.
    if (BaseAudioManager2D* audio = BaseAudioManager2D::InstanceBase())
    {
        audio->PlaySound(SOUND_RELEASE);
    }
}

} // namespace Helpers
