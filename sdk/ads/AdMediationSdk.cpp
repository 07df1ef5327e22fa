// Ad SDK stand-in: initialisation timing and the main-loop pump that delivers its callbacks.
#include "sdk/ads/AdMediationSdk.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <utility>
#include <vector>

namespace Sdk
{

namespace
{

// Simulates the start-up of an ad SDK on one shared SdkState. InitializeSdk records the time and
// moves the phase to Waiting; the AdSdkPump system then calls Pump at each frame start, which
// decides from the mode and the settings whether the answer is due and passes it to Deliver. Work
// posted from other threads waits in a locked queue that the same Pump empties. The key and the
// callback must be set before the pump that answers, because they are read only then.
enum class InitPhase
{
    NotStarted,
    Waiting,
    // Reached after a failure as well; `initialized` tells the two apart.
    Done
};

struct SdkState
{
    std::optional<AdSdkSettings> settings;
    std::optional<AdSdkInitMode> initModeOverride;
    std::string sdkKey;
    AdMediationSdk::SdkInitializedCallback onInitialized;
    InitPhase phase = InitPhase::NotStarted;
    double initRequestedAt = 0.0; // [s, real time since start-up]
    bool initialized = false;
    AdSdkConfiguration configuration;
    std::mutex postedLock; // guards `posted`, the only state other threads touch
    std::vector<std::function<void()>> posted;
};

// The language runs the initialiser once even when two threads make the first call, which can
// happen through PostToMainLoop.
SdkState& State()
{
    static SdkState* state = new SdkState(); // outlives every static listener
    return *state;
}

AdSdkSettings LoadSettingsFile()
{
    static constexpr const char* SETTINGS_PATH = "config/sdk.json";
    AdSdkSettings settings;
    nlohmann::json root;
    std::string error;
    if (!Engine::Assets::Exists(SETTINGS_PATH))
    {
        Engine::Log::Warning("Ad SDK: no settings at '{0}'; using the defaults", SETTINGS_PATH);
    }
    else if (!Engine::Assets::ReadJson(SETTINGS_PATH, root, error))
    {
        Engine::Log::Error("Ad SDK: {0}; using the defaults", error);
    }
    else if (!settings.ReadJson(root, error))
    {
        Engine::Log::Error("Ad SDK: {0}; using the defaults", error);
        // ReadJson writes straight into the members, so a failure part-way may leave some of them
        // changed.
        settings = AdSdkSettings();
    }
    settings.ApplyEnvironment();
    return settings;
}

// Calls the pump at the start of each frame of the world it was added to.
class AdSdkPump final : public Engine::WorldSystem
{
public:
    void OnFrameStart() override { AdMediationSdk::Pump(Engine::Time::RealtimeSinceStartup()); }
};

// The state is complete before the handler runs, so IsInitialized and GetSdkConfiguration already
// give the new answer inside it.
void Deliver(const AdSdkConfiguration& configuration)
{
    SdkState& s = State();
    s.phase = InitPhase::Done;
    s.initialized = configuration.isSuccessfullyInitialized;
    s.configuration = configuration;
    if (s.onInitialized)
    {
        // Copy: the handler may replace itself.
        AdMediationSdk::SdkInitializedCallback callback = s.onInitialized;
        callback(configuration);
    }
}

} // namespace

void AdMediationSdk::SetSdkInitializedCallback(SdkInitializedCallback callback)
{
    State().onInitialized = std::move(callback);
}

void AdMediationSdk::SetSdkKey(const std::string& sdkKey)
{
    State().sdkKey = sdkKey;
}

void AdMediationSdk::InitializeSdk()
{
    SdkState& s = State();
    // After a failed attempt the phase is Done and `initialized` is false, so a new call gets
    // through and starts another attempt.
    if (s.phase == InitPhase::Waiting || s.initialized)
    {
        Engine::Log::Warning("Ad SDK: InitializeSdk called again; ignored");
        return;
    }
    s.phase = InitPhase::Waiting;
    s.initRequestedAt = Engine::Time::RealtimeSinceStartup();
    if (Engine::World* world = Engine::World::Current())
    {
        world->GetOrCreateSystem<AdSdkPump>();
    }
}

bool AdMediationSdk::IsInitialized()
{
    return State().initialized;
}

AdSdkConfiguration AdMediationSdk::GetSdkConfiguration()
{
    return State().configuration;
}

const AdSdkSettings& AdMediationSdk::Settings()
{
    SdkState& s = State();
    if (!s.settings)
    {
        s.settings = LoadSettingsFile();
    }
    // The reference points into the shared state, so do not hold it across UseSettings or Reset.
    return *s.settings;
}

void AdMediationSdk::UseSettings(AdSdkSettings settings)
{
    State().settings = std::move(settings);
}

void AdMediationSdk::SetInitModeOverride(std::optional<AdSdkInitMode> mode)
{
    State().initModeOverride = mode;
}

AdSdkInitMode AdMediationSdk::EffectiveInitMode()
{
    const SdkState& s = State();
    return s.initModeOverride ? *s.initModeOverride : Settings().initMode;
}

void AdMediationSdk::PostToMainLoop(std::function<void()> work)
{
    SdkState& s = State();
    std::lock_guard lock(s.postedLock);
    s.posted.push_back(std::move(work));
}

void AdMediationSdk::Pump(double realtimeNow)
{
    SdkState& s = State();
    if (s.phase == InitPhase::Waiting)
    {
        const AdSdkSettings& settings = Settings();
        const AdSdkInitMode mode = EffectiveInitMode();
        // With a request at 10.0 s and a delay of 1.0 s, a pump at 10.5 s waits and one at 11.0 s
        // answers. Mode Never meets neither condition, so the phase stays Waiting.
        const bool due = mode == AdSdkInitMode::Instant ||
                         ((mode == AdSdkInitMode::Delayed || mode == AdSdkInitMode::Fail) &&
                          realtimeNow - s.initRequestedAt >= settings.initDelaySeconds);
        if (due)
        {
            AdSdkConfiguration configuration;
            // A missing key fails the start in every mode that answers.
            if (mode == AdSdkInitMode::Fail || s.sdkKey.empty())
            {
                configuration.isSuccessfullyInitialized = false; // consent state stays Unknown
            }
            else
            {
                configuration.isSuccessfullyInitialized = true;
                configuration.consentDialogState = settings.consentDialogState;
                configuration.countryCode = settings.countryCode;
            }
            Deliver(configuration);
        }
    }

    std::vector<std::function<void()>> work;
    {
        // Swapping the queue out keeps the lock short and lets the work call PostToMainLoop
        // without a deadlock; what it posts runs at the next pump.
        std::lock_guard lock(s.postedLock);
        work.swap(s.posted);
    }
    for (auto& w : work)
    {
        w();
    }
}

void AdMediationSdk::Reset()
{
    SdkState& s = State();
    s.settings.reset();
    s.initModeOverride.reset();
    s.sdkKey.clear();
    s.onInitialized = nullptr;
    // An AdSdkPump already added to a world keeps calling Pump, but in this phase that only runs
    // posted work.
    s.phase = InitPhase::NotStarted;
    s.initRequestedAt = 0.0;
    s.initialized = false;
    s.configuration = AdSdkConfiguration();
    std::lock_guard lock(s.postedLock);
    s.posted.clear();
}

} // namespace Sdk
