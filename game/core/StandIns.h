// Stand-ins for the subsystems the game manager drives whose own code has not landed yet:
// level templates, game UI manager, skin system, ad time manager, idle gold,
// damage numbers, haptics and the tweening library. Each offers the calls the
// game manager makes, under the name and with the meaning its real counterpart will have, and no more. When
// the real one lands: switch its line in GameServices.h to it and delete its stand-in here. The stand-in
// components are registered under their own names ("SceneTemplateManagerStandIn"), which the run and
// the tools report, and answer to the role's name in scenes ("SceneTemplateManager") only until a real
// class registers it (FloatingText, which pool templates use, keeps its plain name).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Multicast.h"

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

// ---- level templates (helpers/levels) ----
// Holds the number of levels; a load replaces the current level object with one named
// "Level_<index>" (built from levels/Level_<index>.json when that placeholder exists, else empty)
// and announces both halves of the swap on the event bus.
class SceneTemplateManager final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_levelCount", m_levelCount); }
    void OnCreate() override { Engine::Services::Set(this); }
    void OnDestroy() override { Engine::Services::Clear(this); }

    void Init(int firstSceneIndex, bool checkTestingGameplay);
    void Load(int sceneIndex);
    int SceneCount() const { return m_levelCount; }
    Engine::GameObject* CurrentScene() const;
    int CurrentSceneIndex() const { return m_currentSceneIndex; }

    int m_levelCount = 3;

private:
    Engine::Ref<Engine::GameObject> m_currentScene;
    int m_currentSceneIndex = -1;
    int64_t m_frameCountLastLevelLoaded = 0;
};

// ---- game UI manager (game/ui) ----
// Reports the privacy flow done as soon as it is initialised.
class GameUIManager final : public Engine::Behaviour
{
public:
    void OnCreate() override { Engine::Services::Set(this); }
    void OnDestroy() override { Engine::Services::Clear(this); }
    void Init(Helpers::IPrivacyPolicySaveData* privacySaveData, bool isNewInstall);
    bool IsInitialized() const { return m_initialized; }
    bool IsPrivacyPolicyDone() const { return m_privacyPolicyDone; }

private:
    bool m_initialized = false;
    bool m_privacyPolicyDone = false;
};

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

// ---- platform services not built yet ----
struct Haptics
{
    // Plays one haptic of that preset, without falling back to a plain vibration.
    static void Play(HapticType type);
    static int s_played;
};

struct Tweening
{
    static void Init() { s_initialized = true; }
    static bool s_initialized;
};

} // namespace Game::StandIns
