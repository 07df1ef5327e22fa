// Stand-in for the ad mediation SDK: start-up (key, initialise, the initialised callback with
// its configuration record). Whatever the simulated work does, every callback reaches the game
// on the main loop, from the pump at the start of a frame: the game's ad manager changes its
// state inside callbacks without locks.
#pragma once

#include "sdk/ads/AdSdkConfiguration.h"
#include "sdk/ads/AdSdkSettings.h"

#include <functional>
#include <optional>
#include <string>

namespace Sdk
{

class AdMediationSdk
{
public:
    using SdkInitializedCallback = std::function<void(const AdSdkConfiguration&)>;

    // ---- the SDK's operations ----
    // One handler for the end of initialisation; a later call replaces it.
    static void SetSdkInitializedCallback(SdkInitializedCallback callback);
    // Kept for the session; the stand-in never writes it anywhere.
    static void SetSdkKey(const std::string& sdkKey);
    // Starts initialisation; the callback follows on the main loop as the settings say.
    // A second call while initialising or after success is ignored.
    static void InitializeSdk();
    static bool IsInitialized();
    // The record the callback delivered (defaults before that).
    static AdSdkConfiguration GetSdkConfiguration();

    // ---- stand-in controls ----
    // The settings in use: assets/config/sdk.json with the environment applied, read on first
    // use; a file that is missing or bad is logged and the defaults are used.
    static const AdSdkSettings& Settings();
    // Replaces the settings (tests, tools).
    static void UseSettings(AdSdkSettings settings);
    // The command line's `--ads` choice; overrides the settings' init mode while set.
    static void SetInitModeOverride(std::optional<AdSdkInitMode> mode);
    static AdSdkInitMode EffectiveInitMode();

    // Runs `work` on the main loop at the next pump; callable from any thread.
    static void PostToMainLoop(std::function<void()> work);
    // Frame start, main thread: delivers what is due. realtimeNow [s since start-up]. The
    // stand-in hooks this into the current world's frame start when InitializeSdk is called.
    static void Pump(double realtimeNow);

    // Forgets everything (tests): settings, key, callback, state and pending work.
    static void Reset();
};

} // namespace Sdk
