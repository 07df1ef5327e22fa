// AudioManager: the game's audio manager. Sounds play exactly while the player's sound switch
// is on; the music source is on exactly while the music switch is on (read every frame).
#pragma once

#include "helpers/audio/BaseAudioManager2D.h"

namespace Helpers
{
class ISettings;
}

namespace Game
{

class AudioManager final : public Helpers::BaseAudioManager2D
{
public:
    static AudioManager* Instance() { return dynamic_cast<AudioManager*>(InstanceBase()); }

    // The switches come from the game manager's save data unless set here (tests, tools).
    void UseSettings(Helpers::ISettings* settings) { m_settings = settings; }

    bool IsAllowedToPlaySounds() const override;
    void OnUpdate() override;

private:
    Helpers::ISettings* Settings() const;

    Helpers::ISettings* m_settings = nullptr; // not owned
};

} // namespace Game
