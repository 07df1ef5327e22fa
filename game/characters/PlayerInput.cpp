/*
 * Reads the HUD joystick on request and turns it by the yaw of the level's camera rig. The only
 * state kept is a flag for a warning already given, since the direction is asked for every physics
 * step.
 */
#include "game/characters/PlayerInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "game/camera/CameraMovement.h"
#include "game/characters/CharacterContext.h"
#include "helpers/ui/UIJoystick.h"
#include "helpers/ui/UIManager.h"

#include <cmath>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::PlayerInput, "PlayerInput");

Engine::Vec2 PlayerInput::CameraRelative(float h, float v, float yawDegrees)
{
    const float t = yawDegrees * Engine::Math::DEG2RAD;
    const float c = std::cos(t);
    const float s = std::sin(t);
    // The length of the stick vector is kept. With yaw 90, c is 0 and s is 1, so stick up (0, 1)
    // becomes (1, 0), which is world +X; with yaw 0 the stick passes through unchanged.
    return {h * c + v * s, -h * s + v * c};
}

Engine::Vec2 PlayerInput::GetInputVector()
{
    const ICharacterContext* context = ICharacterContext::Current();
    const Helpers::UIManager* ui = Helpers::UIManager::InstanceBase();
    const Helpers::UIJoystick* joystick = context ? context->Joystick() : nullptr;
    // The null tests stand before the calls that use those pointers, so this order must be kept.
    if (!isActiveAndEnabled() || !context || !joystick || !ui || ui->PopupWindowCount() >= 1 ||
        !context->IsLevelPlaying())
    {
        return Engine::Vec2(0.0f);
    }
    float yaw = 0.0f;
    if (const CameraMovement* rig = context->CameraRig())
    {
        yaw = rig->transform()->eulerAngles().y;
    }
    else if (!m_loggedNoRig)
    {
        m_loggedNoRig = true;
        Engine::Log::Warning(
            "PlayerInput: the level has no camera rig; the stick is read as seen from yaw 0");
    }
    return CameraRelative(joystick->Horizontal(), joystick->Vertical(), yaw);
}

} // namespace Game
