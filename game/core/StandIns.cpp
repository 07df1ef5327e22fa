// Behaviour of the stand-ins; see StandIns.h for what replaces each.
#include "game/core/StandIns.h"

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"

namespace Game::StandIns
{

TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::FloatingText, "FloatingText");
TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::PlayerPetSpawner, "PlayerPetSpawnerStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::StandIns::PlayerPetSpawner, "PlayerPetSpawner");
TOLLBROOK_REGISTER_COMPONENT(Game::StandIns::ExperienceBar, "ExperienceBarStandIn");
TOLLBROOK_REGISTER_STAND_IN(Game::StandIns::ExperienceBar, "ExperienceBar");

int Haptics::s_played = 0;

// Nothing is read from the save data, so the set of unlocked names starts empty each time.
void SkinSystem::Create(Helpers::ISkinSaveData*, Helpers::ISettings*, Helpers::AdMediationManager*) {}

bool SkinSystem::UnlockSkinByName(const std::string& skinName, const std::string& /*unlockSource*/)
{
    // insert reports in second whether the name was new, so the test and the insertion are one
    // step. Unlocking the same name twice returns true, then false, and UnlockCount stays at 1.
    if (!m_unlocked.insert(skinName).second)
    {
        return false;
    }
    ++m_unlockCount;
    return true;
}

// The preset is ignored, and the static counter is shared by all callers.
void Haptics::Play(HapticType)
{
    ++s_played;
}

} // namespace Game::StandIns
