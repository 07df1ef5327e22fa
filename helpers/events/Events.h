// Every event class of the Helpers library with its fixed id. The game's own events are in
// game/core/GameEvents.h. Ids are constants chosen once, never hashes computed at run time;
// mind the near pairs (0x0266A17A/B, 0x90D160A8/0x90D170A8).
#pragma once

#include "helpers/ads/AdTypes.h"
#include "helpers/events/BaseEvent.h"
#include "helpers/events/MessageBoxResponse.h"
#include "sdk/ads/AdSdkConfiguration.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Helpers
{

class UIWindow;

// Camera transition finished its smooth move. Queued.
class CameraTransitionDoneEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x0D1D5438;
    explicit CameraTransitionDoneEvent(bool isLevelStartTransition = false)
        : BaseEvent(ID), isLevelStartTransition(isLevelStartTransition)
    {
    }
    bool isLevelStartTransition;
};

// Sent twice per level load: before the old level goes (newSceneLoaded false) and after the
// new one exists (newSceneLoaded true). Immediate.
class LoadingSceneTemplateEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0xDB189993;
    LoadingSceneTemplateEvent(int prevSceneIndex = -1, int newSceneIndex = -1, bool newSceneLoaded = false)
        : BaseEvent(ID), prevSceneIndex(prevSceneIndex), newSceneIndex(newSceneIndex),
          newSceneLoaded(newSceneLoaded)
    {
    }
    int prevSceneIndex;
    int newSceneIndex;
    bool newSceneLoaded;
};

// The ad mediation SDK finished its initialisation (or could not start; see
// config.isSuccessfullyInitialized). Immediate.
class AdInitEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x130E3319;
    explicit AdInitEvent(Sdk::AdSdkConfiguration config = {}) : BaseEvent(ID), config(std::move(config)) {}
    Sdk::AdSdkConfiguration config;
};

// Declared for the rewarded-ad watcher; nothing sends it.
class AdErrorEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x90D170A8;
    AdErrorEvent(int adId = -1, AdError error = AdError::FailedToLoadAd)
        : BaseEvent(ID), adId(adId), error(error)
    {
    }
    int adId;
    AdError error;
};

// A rewarded ad failed to load or to display. Immediate.
class AdInfoEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x90D160A8;
    AdInfoEvent(int adId = -1, AdError error = AdError::FailedToLoadAd)
        : BaseEvent(ID), adId(adId), error(error)
    {
    }
    int adId;
    AdError error;
};

// A shown ad was hidden. Immediate.
class AdClosedEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x2ADCDFB1;
    AdClosedEvent(int adId = -1, bool resultWatched = false, bool resultClicked = false)
        : BaseEvent(ID), adId(adId), resultWatched(resultWatched), resultClicked(resultClicked)
    {
    }
    int adId;
    bool resultWatched;
    bool resultClicked;
};

// A rewarded ad is on screen. Immediate.
class RewardedAdShownEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x0266A17A;
    explicit RewardedAdShownEvent(int adId = -1) : BaseEvent(ID), adId(adId) {}
    int adId;
};

// Just before the SDK is asked to show an ad. Immediate.
class AdStartShowEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x0266A17B;
    AdStartShowEvent(int adId = -1, bool isRewarded = true, std::string placementName = {})
        : BaseEvent(ID), adId(adId), isRewarded(isRewarded), placementName(std::move(placementName))
    {
    }
    int adId;
    bool isRewarded;
    std::string placementName;
};

// Remote test variables were applied. Queued.
class Event_ABTestVariablesApplied final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0xCAC8920F;
    Event_ABTestVariablesApplied() : BaseEvent(ID) {}
};

// A skin became unlocked. Queued.
class SkinUnlockedEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x7F09B6AC;
    SkinUnlockedEvent(int skinIndex = -1, std::string unlockSource = {})
        : BaseEvent(ID), skinIndex(skinIndex), unlockSource(std::move(unlockSource))
    {
    }
    int skinIndex;
    std::string unlockSource;
};

// Every successful equip request. Queued.
class SkinEquippedEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x93E3233C;
    explicit SkinEquippedEvent(int skinIndex = -1) : BaseEvent(ID), skinIndex(skinIndex) {}
    int skinIndex;
};

// A message box opens or closes. Queued.
class MessageBoxEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x54E1ED73;
    MessageBoxEvent(bool isOpening = false, bool isError = false, int responseMask = 0)
        : BaseEvent(ID), isOpening(isOpening), isError(isError), responseMask(responseMask)
    {
    }
    bool isOpening;
    bool isError;
    int responseMask; // combination of MessageBoxResponse bits
};

// One of a message box's buttons was pressed. Queued.
class UIMessageBoxClickedEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0xE28E1582;
    explicit UIMessageBoxClickedEvent(MessageBoxResponse response = MessageBoxResponse::None)
        : BaseEvent(ID), response(response)
    {
    }
    MessageBoxResponse response;
};

// The review prompt was confirmed or closed. Queued.
class Event_ReviewPrompt final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x306A1AE2;
    explicit Event_ReviewPrompt(int rating = 0) : BaseEvent(ID), rating(rating) {}
    int rating;
};

// A window became enabled (opening, `window` set) or starts closing (`window` null).
// Immediate, so `window` is valid for the dispatch only; keep a Ref if it is needed later.
class UIWindowStateEvent final : public BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0xE2F1E7C0;
    UIWindowStateEvent(bool isOpening = false, bool soundsEnabled = false, std::string windowName = {},
                       UIWindow* window = nullptr)
        : BaseEvent(ID), isOpening(isOpening), soundsEnabled(soundsEnabled),
          windowName(std::move(windowName)), window(window)
    {
    }
    bool isOpening;
    bool soundsEnabled;
    std::string windowName;
    UIWindow* window;
};

} // namespace Helpers
