// Stand-ins for the subsystems the game manager and the level drive whose own code has not landed
// yet: skin system, ad time manager, idle gold, damage numbers, the level's loot holder, resources,
// loot, pet spawner and experience bar, and haptics. Each offers the
// calls the game manager makes, under the name and with the meaning its real counterpart will have, and no
// more. When the real one lands: switch its line in GameServices.h to it and delete its stand-in here. The
// stand-in components are registered under their own names ("LootHolderStandIn"), which the run and the tools
// report, and answer to the role's name in scenes ("LootHolder") only until a real class registers it
// (FloatingText, which pool templates use, keeps its plain name).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Multicast.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Helpers
{
class AdMediationManager;
class IPrivacyPolicySaveData;
class ISettings;
class ISkinSaveData;
} // namespace Helpers

namespace Game::StandIns
{

// ---- damage numbers (game/combat) ----
// Floating number shown by a pooled text object (damage numbers).
class FloatingText final : public Engine::Behaviour
{
public:
    int value = 0;
};

// ---- skin system (helpers/skins) ----
// Remembers unlocked skin names; unlocking twice changes nothing.
class SkinSystem
{
public:
    void Create(Helpers::ISkinSaveData* skinSaveData, Helpers::ISettings* settings,
                Helpers::AdMediationManager* adMediationManager);
    // True when the skin became unlocked by this call.
    bool UnlockSkinByName(const std::string& skinName, const std::string& unlockSource);
    bool IsUnlocked(const std::string& skinName) const { return m_unlocked.count(skinName) != 0; }
    int UnlockCount() const { return m_unlockCount; }

private:
    std::set<std::string> m_unlocked;
    int m_unlockCount = 0;
};

// ---- ad time manager (helpers/ads) ----
class GameAdTimeManager
{
public:
    void Create(int adIdRewarded)
    {
        m_adIdRewarded = adIdRewarded;
        m_created = true;
    }
    bool IsCreated() const { return m_created; }
    // Asks for the review prompt if its rules allow; the stand-in only counts the requests.
    void TryShowReviewPrompt() { ++m_reviewPromptRequests; }
    int ReviewPromptRequests() const { return m_reviewPromptRequests; }

private:
    int m_adIdRewarded = -1;
    bool m_created = false;
    int m_reviewPromptRequests = 0;
};

// ---- idle gold (game/production) ----
class IdleGold
{
public:
    void Create() { m_created = true; }
    bool IsCreated() const { return m_created; }

private:
    bool m_created = false;
};

// ---- level pieces of later issues (game/loot, game/pets, game/combat, game/production) ----
// The player's pets as its stats see them: the bonuses of the active pets, set in data.
class PlayerPetSpawner final : public Engine::Behaviour, public IPlayerPetStats
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_activePets", m_activePets); }
    std::vector<PetStatBonus> ActivePetStatBonuses() const override { return m_activePets; }
    std::vector<PetStatBonus> m_activePets;
};

// The player's experience bar; while none exists the player-level gates stay closed.
class ExperienceBar final : public Engine::Behaviour
{
public:
    static ExperienceBar* Instance() { return Engine::Services::Get<ExperienceBar>(); }
    void Fields(Engine::FieldVisitor& f) override { f("m_shownPlayerLevel", m_shownPlayerLevel); }
    void OnCreate() override { Engine::Services::Set(this); }
    void OnDestroy() override { Engine::Services::Clear(this); }
    // The shown player level, counted from 0.
    int ShownPlayerLevel() const { return m_shownPlayerLevel; }
    int m_shownPlayerLevel = 0;
};

// ---- platform services not built yet ----
struct Haptics
{
    // Plays one haptic of that preset, without falling back to a plain vibration.
    static void Play(HapticType type);
    static int s_played;
};

} // namespace Game::StandIns
