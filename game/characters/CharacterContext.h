// What the characters and the level camera read of the game around them: whether the current
// level is being played, its kill height, its player and camera rig, and the HUD's joystick. The
// level (with its HUD) makes itself current while it exists; tests set their own.
#pragma once

#include "engine/core/Services.h"

namespace Helpers
{
class UIJoystick;
}

namespace Game
{
class CameraMovement;
class CharacterStatus;

class ICharacterContext
{
public:
    static constexpr float DEFAULT_KILL_Y = -5.0f; // [m]

    virtual ~ICharacterContext() = default;
    // The level state is Preparing or Fighting.
    virtual bool IsLevelPlaying() const = 0;
    // Height below which characters are rescued or killed [m].
    virtual float KillY() const { return DEFAULT_KILL_Y; }
    virtual CharacterStatus* Player() const = 0;
    virtual CameraMovement* CameraRig() const = 0;
    // The HUD's joystick; nullptr without a HUD.
    virtual Helpers::UIJoystick* Joystick() const = 0;

    // The context of the current level, in the world's services; nullptr between levels.
    static ICharacterContext* Current() { return Engine::Services::Get<ICharacterContext>(); }
    static void SetCurrent(ICharacterContext* context, const Engine::Object* owner = nullptr)
    {
        Engine::Services::Set<ICharacterContext>(context, owner);
    }
};

} // namespace Game
