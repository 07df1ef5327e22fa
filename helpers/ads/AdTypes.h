// States and errors shared by the ad mediation manager, its ad units and the ad events.
#pragma once

namespace Helpers
{

enum class AdState : int
{
    Uninitialized = 0,
    Initialized = 1,
    AdLoading = 2,
    AdLoaded = 3,
    AdShowPending = 4,
    AdShowing = 5,
};

enum class AdError : int
{
    FailedToLoadAd = 0,
    FailedToShowAd = 1,
};

const char* AdStateName(AdState state);
const char* AdErrorName(AdError error);

} // namespace Helpers
