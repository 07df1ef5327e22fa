// The game's one contact with the ad mediation SDK. This file holds its start-up: the SDK key
// from the settings, initialisation, the initialised handler that raises AdInitEvent, and the
// ad units made from the unit list. Loading and showing ads build on it.
#pragma once

#include "engine/core/Component.h"
#include "helpers/ads/AdTypes.h"
#include "helpers/core/Timer.h"
#include "sdk/ads/AdSdkConfiguration.h"

#include <string>
#include <vector>

namespace Helpers
{

// One rewarded ad unit; owned by the manager.
struct AdObject
{
    AdState m_state = AdState::Initialized;
    int AdId = -1;      // index in the unit list handed to CreateOnStart
    std::string UnitID; // the SDK's unit id, white space removed
    Timer m_retryLoadTimer;
    Timer m_retryShowTimer;
    std::string m_placementName;
    bool m_resultClicked = false;
    bool m_resultWatched = false;
};

class AdMediationManager final : public Engine::Behaviour
{
public:
    static constexpr float RETRY_LOAD_TIME = 0.1f; // [s, unscaled]
    static constexpr float RETRY_SHOW_TIME = 0.1f; // [s, unscaled]

    AdMediationManager();

    // Called once by the game manager at start. Creates one unit per entry flagged rewarded and
    // starts the SDK. Without a key, or when the SDK cannot start, the game still boots:
    // AdInitEvent is raised with a default configuration and ads stay off for the run.
    void CreateOnStart(std::vector<std::string> adUnitIds, const std::vector<bool>& adIsRewarded);

    // Once the privacy flow is done; loading starts on the next manager update.
    void AllowLoadingAds() { m_loadingAdsAllowed = true; }
    bool IsLoadingAdsAllowed() const { return m_loadingAdsAllowed; }

    AdState State() const { return m_state; }
    // True once it is clear that this run shows no ads (no key, or the SDK failed to start).
    bool AdsOff() const { return m_adsOff; }
    const std::vector<AdObject>& Ads() const { return m_ads; }
    const std::vector<std::string>& AdUnitIds() const { return m_adUnitIds; }

    // True without network reachability, or while the SDK's consent-dialog state is Applies or
    // Unknown; false only online with DoesNotApply.
    static bool ShouldShowPrivacyPolicy();

    // Removes every white-space character (the ids are pasted from the ad service's console).
    static std::string StripWhiteSpace(const std::string& text);

private:
    void SetState(AdState state);
    void TurnAdsOff();
    static void RaiseAdInit(const Sdk::AdSdkConfiguration& config);

    AdState m_state = AdState::Uninitialized;
    std::string m_sdkKey; // from the settings; never logged
    int m_requestedAdId = -1;
    int m_showingAdId = -1;
    std::string m_requestedPlacementName;
    std::vector<AdObject> m_ads;
    std::vector<std::string> m_adUnitIds;
    bool m_loadingAdsAllowed = false;
    bool m_adsOff = false;
};

} // namespace Helpers
