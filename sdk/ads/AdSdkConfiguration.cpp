// Names of the consent-dialog states as they appear in assets/config/sdk.json.
#include "sdk/ads/AdSdkConfiguration.h"

namespace Sdk
{

// Turns a consent state into its name and back; the parser compares against
// ConsentDialogStateName, so the spellings live in one place, and an unknown or differently cased
// name gives nullopt.
const char* ConsentDialogStateName(ConsentDialogState state)
{
    switch (state)
    {
    case ConsentDialogState::Unknown:
        return "Unknown";
    case ConsentDialogState::Applies:
        return "Applies";
    case ConsentDialogState::DoesNotApply:
        return "DoesNotApply";
    }
    // Reached only by a value outside the enumerators.
    return "Unknown";
}

std::optional<ConsentDialogState> ParseConsentDialogState(std::string_view name)
{
    for (ConsentDialogState state :
         {ConsentDialogState::Unknown, ConsentDialogState::Applies, ConsentDialogState::DoesNotApply})
    {
        if (name == ConsentDialogStateName(state))
        {
            return state;
        }
    }
    return std::nullopt;
}

} // namespace Sdk
