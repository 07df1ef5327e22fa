// GameUIManager: the game's UI manager. It runs the framework's Init (privacy flow, layers),
// opens the HUD, and opens the win screen a little after a level is completed.
#pragma once

#include "engine/core/Signal.h"
#include "engine/core/Template.h"
#include "game/core/GameTypes.h"
#include "helpers/core/Timer.h"
#include "helpers/ui/UIManager.h"

#include <string>
#include <vector>

namespace Game
{

class HUD;

class GameUIManager final : public Helpers::UIManager
{
public:
    // Invoked once Init has created the HUD.
    static Engine::Signal<> OnInit;

    static GameUIManager* Instance() { return Engine::Services::Get<GameUIManager>(); }

    using Helpers::UIManager::Init;

    void Init(Helpers::IPrivacyPolicySaveData* privacyPolicySaveData,
              Helpers::IPrivacyPolicyIsIngame* privacyPolicyIsIngame, int messageBoxLayer,
              int popupWindowLayer, int blackBackgroundLayer, int debugUILayer, int privacyPolicyLayer,
              bool isNewInstall);
    bool IsInitialized() const { return m_initialized; }
    HUD* Hud() const;

    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    Engine::AssetRef<Engine::Template> m_hudTemplate;
    Engine::AssetRef<Engine::Template> m_winScreenTemplate;
    // A character's floating bar; no bars while unset.
    Engine::AssetRef<Engine::Template> m_healthBarTemplate;
    Engine::AssetRef<Engine::Template> m_lootFlyerTemplate;
    // The window shown at the player's death; unset until the death window exists.
    Engine::AssetRef<Engine::Template> m_deathTemplate;

    // A loot icon flying from `worldPos` to the HUD counter of its type (permanent, layer Flyer).
    void SpawnLootFlyer(LootType lootType, const Engine::Vec3& worldPos);
    int LootFlyersSpawned() const { return m_lootFlyersSpawned; }

    // The offer window for one locked skin. Skins do not exist yet: the request is recorded and
    // nothing opens (nullptr).
    Helpers::UIWindow* OpenSkinPopupWindow(const std::string& skinName);
    const std::vector<std::string>& SkinPopupRequests() const { return m_skinPopupRequests; }

private:
    Engine::Ref<HUD> m_hud;
    Helpers::Timer m_winScreenTimer;
    Engine::Subscription m_levelCompletedSubscription;
    bool m_initialized = false;
    int m_lootFlyersSpawned = 0;
    std::vector<std::string> m_skinPopupRequests;
};

} // namespace Game
