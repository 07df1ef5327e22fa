// GameUIManager: Init (framework, HUD, level-completed hook) and the win-screen delay.
#include "game/ui/GameUIManager.h"

#include "game/ui/UILootFlyer.h"

#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/ui/HUD.h"
#include "helpers/ui/UILayer.h"

namespace Game
{

// Brings up the game's UI and opens the win screen after a delay. Init runs the framework's setup,
// subscribes to LevelManager::OnLevelCompleted and creates the HUD, so Hud() has nothing to return
// before it. A completed level only starts a timer; OnUpdate polls that timer and opens the window
// once it has elapsed. OnCreate publishes the object for Instance(), and OnDestroy withdraws it.
TOLLBROOK_REGISTER_COMPONENT(Game::GameUIManager, "GameUIManager");

Engine::Signal<> GameUIManager::OnInit;

void GameUIManager::Fields(Engine::FieldVisitor& f)
{
    Helpers::UIManager::Fields(f);
    f("m_hudTemplate", m_hudTemplate, Engine::Required); // no joystick, no game
    f("m_winScreenTemplate", m_winScreenTemplate);
    f("m_healthBarTemplate", m_healthBarTemplate);
    f("m_lootFlyerTemplate", m_lootFlyerTemplate);
    f("m_deathTemplate", m_deathTemplate);
}

// The counter goes up before the template is checked, so LootFlyersSpawned() counts requests,
// including those that show no icon.
void GameUIManager::SpawnLootFlyer(LootType lootType, const Engine::Vec3& worldPos)
{
    ++m_lootFlyersSpawned;
    if (!m_lootFlyerTemplate)
    {
        return;
    }
    if (auto* flyer = Add<UILootFlyer>(*m_lootFlyerTemplate.Get(), Helpers::UILifeTime::Permanent, false,
                                       Helpers::UILayer::Flyer))
    {
        flyer->Create(lootType, worldPos);
    }
}

// Each call adds an entry, so repeated requests for one skin appear repeatedly in
// SkinPopupRequests().
Helpers::UIWindow* GameUIManager::OpenSkinPopupWindow(const std::string& skinName)
{
    m_skinPopupRequests.push_back(skinName);
    Engine::Log::Info("GameUIManager: skin offer for '{0}' requested; skins are not available yet", skinName);
    return nullptr;
}

// The new-install flag is ignored. It also sets this overload apart from the framework's Init,
// which the using declaration keeps callable but which creates no HUD and never raises OnInit.
void GameUIManager::Init(Helpers::IPrivacyPolicySaveData* privacyPolicySaveData,
                         Helpers::IPrivacyPolicyIsIngame* privacyPolicyIsIngame, int messageBoxLayer,
                         int popupWindowLayer, int blackBackgroundLayer, int debugUILayer,
                         int privacyPolicyLayer, bool /*isNewInstall*/)
{
    Helpers::UIManager::Init(privacyPolicySaveData, privacyPolicyIsIngame, messageBoxLayer, popupWindowLayer,
                             blackBackgroundLayer, debugUILayer, privacyPolicyLayer);
    // The delay is read when a level completes, not now. The handler captures `this`, so the
    // subscription must not outlive the manager.
    m_levelCompletedSubscription = LevelManager::OnLevelCompleted.Subscribe(
        [this](int) { m_winScreenTimer.Start(GameManager::Data().m_winScreenDelay, false); });
    if (m_hudTemplate)
    {
        m_hud = ActivateUnique<HUD>(*m_hudTemplate.Get(), Helpers::UILifeTime::Permanent, false,
                                    Helpers::UILayer::HUD);
    }
    else
    {
        // A missing template is logged but doesn't stop Init: IsInitialized() still becomes true
        // and OnInit still fires.
        Engine::Log::Error("GameUIManager: no HUD template is set");
    }
    // Set before the signal, so listeners of OnInit already find IsInitialized() true.
    m_initialized = true;
    OnInit.Invoke();
}

void GameUIManager::OnCreate()
{
    Engine::Services::Set(this);
}

HUD* GameUIManager::Hud() const
{
    return m_hud.Get();
}

void GameUIManager::OnUpdate()
{
    Helpers::UIManager::OnUpdate();
    m_winScreenTimer.UpdateUnscaled();
    if (m_winScreenTimer.Elapsed())
    {
        // Stopped before opening, so that one completion opens the window once and not again on
        // later updates. With no template set, the delay simply ends.
        m_winScreenTimer.Stop();
        if (m_winScreenTemplate)
        {
            ActivateUniqueUIElement(*m_winScreenTemplate.Get(), Helpers::UILifeTime::Permanent, false,
                                    Helpers::UILayer::PopupWindow);
        }
    }
}

void GameUIManager::OnDestroy()
{
    // Dropped first, so a level completed during teardown can't start the timer; the service entry
    // goes last, after the framework's own cleanup.
    m_levelCompletedSubscription.Reset();
    Helpers::UIManager::OnDestroy();
    Engine::Services::Clear(this);
}

} // namespace Game
