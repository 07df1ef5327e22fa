// AudioManager: the sound and music switches of the player's settings.
#include "game/core/AudioManager.h"

#include "engine/core/Registry.h"
#include "game/core/GameManager.h"
#include "helpers/save/SaveInterfaces.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::AudioManager, "AudioManager");

Helpers::ISettings* AudioManager::Settings() const
{
    if (m_settings)
    {
        return m_settings;
    }
    return GameManager::GetSaveDataManager();
}

bool AudioManager::IsAllowedToPlaySounds() const
{
    Helpers::ISettings* settings = Settings();
    return settings ? settings->IsSfxOn() : true; // before the save exists: the defaults (on)
}

void AudioManager::OnUpdate()
{
    Helpers::ISettings* settings = Settings();
    SetMusicEnabled(settings ? settings->IsMusicOn() : true);
}

} // namespace Game
