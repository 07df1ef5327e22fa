// Parsing of the ad SDK stand-in's settings.
#include "sdk/ads/AdSdkSettings.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <vector>

namespace Sdk
{

namespace
{

// `tollbrook assets check`: the stand-in's settings must read as the stand-in reads them.
const bool s_validatorRegistered = []
{
    // Reads the ad settings from JSON, converts init modes to and from their names, and lets an
    // environment variable replace the key. The validator registered here during static
    // initialisation parses the file into a throwaway AdSdkSettings with the same ReadJson that
    // the SDK uses, so both accept the same fields. ReadJson fills the object member by member;
    // ApplyEnvironment has to come after it, or the file's key would overwrite the variable's.
    Engine::Assets::RegisterValidator("config/sdk.json",
                                      [](const std::string& path)
                                      {
                                          std::vector<std::string> problems;
                                          nlohmann::json root;
                                          std::string error;
                                          AdSdkSettings settings;
                                          // The second ReadJson runs only if the file parsed, so
                                          // `error` holds the message of whichever step failed.
                                          if (!Engine::Assets::ReadJson(path, root, error) ||
                                              !settings.ReadJson(root, error, path))
                                          {
                                              problems.push_back(error);
                                          }
                                          return problems;
                                      });
    return true;
}();

} // namespace

const char* AdSdkInitModeName(AdSdkInitMode mode)
{
    switch (mode)
    {
    case AdSdkInitMode::Delayed:
        return "delayed";
    case AdSdkInitMode::Instant:
        return "instant";
    case AdSdkInitMode::Never:
        return "never";
    case AdSdkInitMode::Fail:
        return "fail";
    }
    return "delayed";
}

std::optional<AdSdkInitMode> ParseAdSdkInitMode(std::string_view name)
{
    // A new mode must be added to this list as well as to the switch above, or its name will not
    // parse.
    for (AdSdkInitMode mode :
         {AdSdkInitMode::Delayed, AdSdkInitMode::Instant, AdSdkInitMode::Never, AdSdkInitMode::Fail})
    {
        if (name == AdSdkInitModeName(mode))
        {
            return mode;
        }
    }
    return std::nullopt;
}

bool AdSdkSettings::ReadJson(const nlohmann::json& root, std::string& error, const std::string& file)
{
    if (!root.is_object())
    {
        error = file + ": the top level must be an object";
        return false;
    }
    auto section = root.find("adMediation");
    // A file without the section is valid and leaves all members as they were.
    if (section == root.end())
    {
        return true;
    }
    const auto fields = [&](Engine::JsonFieldReader& f)
    {
        f("sdkKey", sdkKey);
        f("initMode", initMode);
        // Written as !(x >= 0.0) so that a NaN is refused too: -1 and NaN fail, 0 passes.
        if (f("initDelaySeconds", initDelaySeconds) && !(initDelaySeconds >= 0.0))
        {
            f.FailAt("initDelaySeconds", "must be a number of seconds, 0 or more");
        }
        f("consentDialogState", consentDialogState);
        f("countryCode", countryCode);
    };
    return Engine::ReadJsonFields(*section, file, "the \"adMediation\" section", fields, error,
                                  "$.adMediation");
}

void AdSdkSettings::ApplyEnvironment()
{
    // A variable set to an empty string clears the key, which makes any answer from Pump a failed
    // start.
    if (const char* key = std::getenv(KEY_ENVIRONMENT_VARIABLE))
    {
        sdkKey = key;
    }
}

} // namespace Sdk
