// Parsing of the ad SDK stand-in's settings.
#include "sdk/ads/AdSdkSettings.h"

#include "engine/core/Assets.h"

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
    Engine::Assets::RegisterValidator("config/sdk.json",
                                      [](const std::string& path)
                                      {
                                          std::vector<std::string> problems;
                                          nlohmann::json root;
                                          std::string error;
                                          AdSdkSettings settings;
                                          if (!Engine::Assets::ReadJson(path, root, error) ||
                                              !settings.ReadJson(root, error))
                                          {
                                              problems.push_back(path + ": " + error);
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

bool AdSdkSettings::ReadJson(const nlohmann::json& root, std::string& error)
{
    if (!root.is_object())
    {
        error = "sdk settings: the top level must be an object";
        return false;
    }
    auto section = root.find("adMediation");
    if (section == root.end())
    {
        return true;
    }
    if (!section->is_object())
    {
        error = "sdk settings: \"adMediation\" must be an object";
        return false;
    }
    const nlohmann::json& s = *section;

    auto readString = [&](const char* member, std::string& out)
    {
        auto it = s.find(member);
        if (it == s.end())
        {
            return true;
        }
        if (!it->is_string())
        {
            error = std::string("sdk settings: \"adMediation.") + member + "\" must be a string";
            return false;
        }
        out = it->get<std::string>();
        return true;
    };

    std::string text;
    if (!readString("sdkKey", sdkKey) || !readString("countryCode", countryCode))
    {
        return false;
    }
    text.clear();
    if (!readString("initMode", text))
    {
        return false;
    }
    if (!text.empty())
    {
        auto mode = ParseAdSdkInitMode(text);
        if (!mode)
        {
            error = "sdk settings: \"adMediation.initMode\" must be delayed, instant, never or fail, not \"" +
                    text + "\"";
            return false;
        }
        initMode = *mode;
    }
    text.clear();
    if (!readString("consentDialogState", text))
    {
        return false;
    }
    if (!text.empty())
    {
        auto state = ParseConsentDialogState(text);
        if (!state)
        {
            error =
                "sdk settings: \"adMediation.consentDialogState\" must be Unknown, Applies or DoesNotApply, "
                "not \"" +
                text + "\"";
            return false;
        }
        consentDialogState = *state;
    }
    if (auto it = s.find("initDelaySeconds"); it != s.end())
    {
        if (!it->is_number() || it->get<double>() < 0.0)
        {
            error = "sdk settings: \"adMediation.initDelaySeconds\" must be a number of seconds, 0 or more";
            return false;
        }
        initDelaySeconds = it->get<double>();
    }
    return true;
}

void AdSdkSettings::ApplyEnvironment()
{
    if (const char* key = std::getenv(KEY_ENVIRONMENT_VARIABLE))
    {
        sdkKey = key;
    }
}

} // namespace Sdk
