// Names of the ad states and errors, as the state-change log lines print them.
#include "helpers/ads/AdTypes.h"

namespace Helpers
{

const char* AdStateName(AdState state)
{
    switch (state)
    {
    case AdState::Uninitialized:
        return "Uninitialized";
    case AdState::Initialized:
        return "Initialized";
    case AdState::AdLoading:
        return "AdLoading";
    case AdState::AdLoaded:
        return "AdLoaded";
    case AdState::AdShowPending:
        return "AdShowPending";
    case AdState::AdShowing:
        return "AdShowing";
    }
    return "Unknown";
}

const char* AdErrorName(AdError error)
{
    switch (error)
    {
    case AdError::FailedToLoadAd:
        return "FailedToLoadAd";
    case AdError::FailedToShowAd:
        return "FailedToShowAd";
    }
    return "Unknown";
}

} // namespace Helpers
