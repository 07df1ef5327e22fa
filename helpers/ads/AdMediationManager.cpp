// AdMediationManager start-up: key check, SDK initialisation and the AdInitEvent it leads to.
#include "helpers/ads/AdMediationManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/core/Time.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "sdk/ads/AdMediationSdk.h"

#include <cctype>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::AdMediationManager, "AdMediationManager");

AdMediationManager::AdMediationManager() = default;

std::string AdMediationManager::StripWhiteSpace(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        // The cast matters: isspace is undefined for negative values other than EOF, and a plain
        // char can be negative for non-ASCII bytes.
        if (!std::isspace(static_cast<unsigned char>(c)))
        {
            out.push_back(c);
        }
    }
    return out;
}

void AdMediationManager::SetState(AdState state)
{
    m_state = state;
    Engine::Log::Info("[{0:.3f}] AdMediationState: {1}", Engine::Time::RealtimeSinceStartup(),
                      AdStateName(state));
}

void AdMediationManager::TurnAdsOff()
{
    m_adsOff = true;
    // Skips the change, and with it a second log line, when the state is already Uninitialized.
    if (m_state != AdState::Uninitialized)
    {
        SetState(AdState::Uninitialized);
    }
}

void AdMediationManager::RaiseAdInit(const Sdk::AdSdkConfiguration& config)
{
    EventManager::ProcessEventNow(AdInitEvent(config));
}

void AdMediationManager::CreateOnStart(std::vector<std::string> adUnitIds,
                                       const std::vector<bool>& adIsRewarded)
{
    for (std::string& id : adUnitIds)
    {
        id = StripWhiteSpace(id);
    }
    m_adUnitIds = std::move(adUnitIds);

    m_sdkKey = Sdk::AdMediationSdk::Settings().sdkKey;
    if (m_sdkKey.empty())
    {
        // Without a key the SDK cannot start; the game must boot all the same.
        Engine::Log::Error("AdMediationManager: the ad SDK key is not set (\"adMediation.sdkKey\" in "
                           "config/sdk.json, or {0}); ads are off for this run",
                           Sdk::AdSdkSettings::KEY_ENVIRONMENT_VARIABLE);
        // The state stays Uninitialized and no ad units are made, though the stripped ids are
        // already stored. Listeners still get their event.
        m_adsOff = true;
        RaiseAdInit(Sdk::AdSdkConfiguration());
        return;
    }

    // The one handler for the whole run. It may outlive this component, so it holds a weak ref.
    Engine::Ref<AdMediationManager> self(this);
    // Registered before InitializeSdk, so the handler is in place whenever the SDK reports its
    // result.
    Sdk::AdMediationSdk::SetSdkInitializedCallback(
        [self](const Sdk::AdSdkConfiguration& config)
        {
            if (!config.isSuccessfullyInitialized)
            {
                Engine::Log::Error(
                    "AdMediationManager: the ad SDK failed to initialise; ads are off for this run");
                // Only the state change needs a living manager. RaiseAdInit is static, so the
                // event goes out even when the component is gone.
                if (AdMediationManager* manager = self.Get())
                {
                    manager->TurnAdsOff();
                }
                RaiseAdInit(Sdk::AdSdkConfiguration()); // consent state Unknown
                return;
            }
            RaiseAdInit(config);
        });
    // The key has to be set before the SDK is initialised with it.
    Sdk::AdMediationSdk::SetSdkKey(m_sdkKey);
    Sdk::AdMediationSdk::InitializeSdk();

    // Does not wait for the initialised callback.
    SetState(AdState::Initialized);

    m_ads.clear();
    for (std::size_t i = 0; i < m_adUnitIds.size(); ++i)
    {
        // The flag list may be shorter than the id list; ids without a flag count as not rewarded.
        if (i < adIsRewarded.size() && adIsRewarded[i])
        {
            AdObject ad;
            // AdId is the position in the unit list, not in m_ads. Three ids with the flags false,
            // true give one unit: it sits at m_ads[0] and has AdId 1.
            ad.AdId = static_cast<int>(i);
            ad.UnitID = m_adUnitIds[i];
            m_ads.push_back(std::move(ad));
        }
    }
}

bool AdMediationManager::ShouldShowPrivacyPolicy()
{
    // Tested first, so offline the SDK's configuration is not read and an earlier DoesNotApply
    // cannot hide the policy.
    if (Engine::Application::InternetReachability() == Engine::NetworkReachability::NotReachable)
    {
        return true;
    }
    return Sdk::AdMediationSdk::GetSdkConfiguration().consentDialogState !=
           Sdk::ConsentDialogState::DoesNotApply;
}

} // namespace Helpers
