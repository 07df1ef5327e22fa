// The player's input: the HUD's joystick turned into a world direction relative to the camera
// rig, so that pushing the stick up always walks away from the camera. Zero while a pop-up is
// open or the level is not being played.
#pragma once

#include "game/characters/ICharacterInput.h"

namespace Game
{

class PlayerInput final : public ICharacterInput
{
public:
    Engine::Vec2 GetInputVector() override;
    // (h, v) turned by -yaw [degrees] in the ground plane.
    static Engine::Vec2 CameraRelative(float h, float v, float yawDegrees);

private:
    bool m_loggedNoRig = false;
};

} // namespace Game
