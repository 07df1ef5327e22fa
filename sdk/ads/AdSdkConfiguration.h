// The configuration record that the ad mediation SDK hands over when its initialisation ends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Sdk
{

// Whether the user's region needs a consent dialog before personalised ads.
enum class ConsentDialogState
{
    Unknown = 0,
    Applies = 1,
    DoesNotApply = 2
};

const char* ConsentDialogStateName(ConsentDialogState state);
std::optional<ConsentDialogState> ParseConsentDialogState(std::string_view name);

struct AdSdkConfiguration
{
    ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    // False when the SDK could not start (the game still boots, with ads off).
    bool isSuccessfullyInitialized = false;
    // Two-letter country code the SDK guessed for the device; empty when unknown.
    std::string countryCode;
};

} // namespace Sdk
