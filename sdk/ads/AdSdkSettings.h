// Start-up settings of the ad mediation SDK stand-in, read from assets/config/sdk.json
// ("adMediation" object). The key may be overridden by the environment and is never logged.
#pragma once

#include "engine/core/Fields.h"
#include "sdk/ads/AdSdkConfiguration.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace Sdk
{

// How the stand-in answers InitializeSdk.
enum class AdSdkInitMode
{
    Delayed, // initialised after initDelaySeconds of real time
    Instant, // initialised at the first pump (the next frame start)
    Never,   // no callback at all
    Fail,    // the callback reports that the SDK could not start
};

const char* AdSdkInitModeName(AdSdkInitMode mode);
// Accepts the names above in lower case ("delayed", "instant", "never", "fail").
std::optional<AdSdkInitMode> ParseAdSdkInitMode(std::string_view name);
TOLLBROOK_ENUM(AdSdkInitMode, {"delayed", 0}, {"instant", 1}, {"never", 2}, {"fail", 3})
TOLLBROOK_ENUM(ConsentDialogState, {"Unknown", 0}, {"Applies", 1}, {"DoesNotApply", 2})

struct AdSdkSettings
{
    // Environment variable that replaces "sdkKey" when it is set (also when set to "").
    static constexpr const char* KEY_ENVIRONMENT_VARIABLE = "TOLLBROOK_AD_SDK_KEY";

    std::string sdkKey;
    AdSdkInitMode initMode = AdSdkInitMode::Delayed;
    double initDelaySeconds = 1.0; // [s, real time] from InitializeSdk to the callback
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    std::string countryCode;

    // Reads the "adMediation" object; absent members keep their defaults. False with a message
    // naming `file` and the member's path when a member has the wrong type or an unknown value.
    bool ReadJson(const nlohmann::json& root, std::string& error,
                  const std::string& file = "config/sdk.json");
    // The key from the environment, when the variable is set.
    void ApplyEnvironment();
};

} // namespace Sdk
