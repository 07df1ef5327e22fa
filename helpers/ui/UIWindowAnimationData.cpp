// UIWindowAnimationData: loading, validation for `tollbrook assets check`, durations.
#include "helpers/ui/UIWindowAnimationData.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"

#include <cmath>

namespace Helpers
{

namespace
{

// The constant exists for its initialiser, which registers the validator during static
// initialisation without any call from elsewhere.
const bool s_validatorRegistered = []
{
    Engine::Assets::RegisterValidator("ui/animations/",
                                      [](const std::string& path)
                                      {
                                          std::vector<std::string> problems;
                                          std::string error;
                                          auto data = UIWindowAnimationData::LoadAsset(path, error);
                                          if (!data)
                                          {
                                              // The loader's error text can span several lines;
                                              // each becomes a problem of its own. Without data
                                              // there is nothing further to validate, so the check
                                              // ends here.
                                              for (std::string& line : Engine::Assets::SplitLines(error))
                                                  problems.push_back(std::move(line));
                                              return problems;
                                          }
                                          for (const std::string& p : data->Validate())
                                          {
                                              problems.push_back(path + ": " + p);
                                          }
                                          return problems;
                                      });
    return true;
}();

} // namespace

float PlayableStepDuration(float duration)
{
    // The finite test matters for infinity, which is greater than 0 and would give a step that
    // never reaches its end; NaN already fails the comparison.
    return std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
}

std::shared_ptr<UIWindowAnimationData> UIWindowAnimationData::LoadAsset(const std::string& path,
                                                                        std::string& error)
{
    auto data = std::make_shared<UIWindowAnimationData>();
    if (!Engine::ReadAssetFields(
            path, "window animation data", [&](Engine::FieldVisitor& f) { data->Fields(f); }, error))
    {
        return nullptr;
    }
    return data;
}

// Looks at the raw durations, not the playable ones, so values that playback quietly takes as 0
// are still reported. A second animation whose first step lasts -0.5 gives
// "m_animations[1].m_steps[0].duration: must be 0 or more seconds, got -0.500000".
std::vector<std::string> UIWindowAnimationData::Validate() const
{
    std::vector<std::string> problems;
    for (std::size_t a = 0; a < m_animations.size(); ++a)
    {
        const auto& steps = m_animations[a].m_steps;
        for (std::size_t s = 0; s < steps.size(); ++s)
        {
            const float d = steps[s].duration;
            if (!std::isfinite(d) || d < 0.0f)
            {
                problems.push_back("m_animations[" + std::to_string(a) + "].m_steps[" + std::to_string(s) +
                                   "].duration: must be 0 or more seconds, got " + std::to_string(d));
            }
        }
    }
    return problems;
}

// Null for an index outside the list, which includes the animator's -1 for no selection. The
// pointer leads into m_animations and is valid only while that vector is unchanged.
const UIWindowAnimation* UIWindowAnimationData::GetAnimation(int animIndex) const
{
    if (animIndex < 0 || animIndex >= static_cast<int>(m_animations.size()))
    {
        return nullptr;
    }
    return &m_animations[static_cast<std::size_t>(animIndex)];
}

float UIWindowAnimationData::GetDuration(int animIndex) const
{
    const UIWindowAnimation* animation = GetAnimation(animIndex);
    if (!animation)
    {
        return 0.0f;
    }
    float total = 0.0f;
    for (const UIWindowAnimationStep& step : animation->m_steps)
    {
        // Uses the same rule as playback: steps of 0.25, -1 and 0.5 add up to 0.75.
        total += PlayableStepDuration(step.duration);
    }
    return total;
}

} // namespace Helpers
