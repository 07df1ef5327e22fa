// `tollbrook assets check` for the UI's templates and scenes under ui/: the engine's template
// checks, plus every window animated by a window animator must close with an animation its data
// has (an index past the list would leave the window to the run-time clamp).
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Assets.h"
#include "engine/core/Template.h"
#include "helpers/ui/UIWindowAnimationData.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace Helpers
{

namespace
{

// Checks UI JSON files and reports each fault as a line of text; an empty list means nothing was
// found. CheckUITemplateFile reads a file, takes the engine's own findings and hands each root
// node to CheckWindowNode, which walks down the children and appends to the same list. CheckLoads
// covers clips and controllers by trying to load them. The registration at the end ties these
// functions to their folders during static initialisation, so no code here has to call them.
void CheckWindowNode(const nlohmann::json& node, const std::string& file, const std::string& where,
                     std::vector<std::string>& problems)
{
    if (!node.is_object())
    {
        return;
    }
    if (node.contains("components") && node["components"].is_array())
    {
        const nlohmann::json& components = node["components"];
        const nlohmann::json* animator = nullptr;
        // There is no break, so with several animators on one node the last one is used.
        for (const auto& c : components)
        {
            if (c.is_object() && c.value("type", std::string()) == "UIWindowAnimator")
            {
                animator = &c;
            }
        }
        // A second pass, because the animator may stand after the component that relies on it in
        // the array.
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            const nlohmann::json& c = components[i];
            if (!c.is_object() || !c.contains("m_animationType") || c["m_animationType"] != "WindowAnimator")
            {
                continue;
            }
            const std::string at = where + ".components[" + std::to_string(i) + "]";
            if (!animator)
            {
                problems.push_back(file + ": " + at +
                                   ": animation type WindowAnimator without a UIWindowAnimator");
                continue;
            }
            // A missing member becomes a JSON null, which the string test below rejects; the const
            // reference keeps that temporary alive for the rest of the iteration.
            const nlohmann::json& dataPath =
                (*animator).contains("m_animationData") ? (*animator)["m_animationData"] : nlohmann::json();
            if (!dataPath.is_string())
            {
                problems.push_back(file + ": " + at + ": the UIWindowAnimator has no m_animationData");
                continue;
            }
            std::string error;
            auto data = UIWindowAnimationData::LoadAsset(dataPath.get<std::string>(), error);
            if (!data)
            {
                problems.push_back(file + ": " + at + ": " + error);
                continue;
            }
            // A component that leaves the index out is checked as 1, so data with a single
            // animation is reported: 1 >= 1.
            const nlohmann::json& closeIndex = c.contains("m_windowAnimatorCloseAnimIndex")
                                                   ? c["m_windowAnimatorCloseAnimIndex"]
                                                   : nlohmann::json(1);
            // Anything but an integer, such as "1" or 1.5, turns into -1 and fails the range test,
            // while the message still prints the value as written.
            const int index = closeIndex.is_number_integer() ? closeIndex.get<int>() : -1;
            if (index < 0 || index >= data->AnimationCount())
            {
                problems.push_back(file + ": " + at +
                                   ".m_windowAnimatorCloseAnimIndex: " + closeIndex.dump() +
                                   " is not an animation of " + dataPath.get<std::string>() + " (it has " +
                                   std::to_string(data->AnimationCount()) + ")");
            }
        }
    }
    if (node.contains("children") && node["children"].is_array())
    {
        for (std::size_t i = 0; i < node["children"].size(); ++i)
        {
            CheckWindowNode(node["children"][i], file, where + ".children[" + std::to_string(i) + "]",
                            problems);
        }
    }
}

} // namespace

std::vector<std::string> CheckUITemplateFile(const std::string& path)
{
    // The length test comes first, since size() - 5 would wrap round for a shorter path. Files
    // with another ending give no problems.
    if (path.size() < 5 || path.substr(path.size() - 5) != ".json")
    {
        return {};
    }
    nlohmann::json j;
    std::string error;
    if (!Engine::Assets::ReadJson(path, j, error))
    {
        return {error};
    }
    std::vector<std::string> problems = Engine::TemplateBuilder::Validate(j, path);
    // A scene keeps its nodes in an "objects" array; any other document is itself the root node,
    // so its paths begin "$.components" and not "$.objects[0].components".
    if (j.is_object() && j.contains("objects") && j["objects"].is_array())
    {
        for (std::size_t i = 0; i < j["objects"].size(); ++i)
        {
            CheckWindowNode(j["objects"][i], path, "$.objects[" + std::to_string(i) + "]", problems);
        }
    }
    else
    {
        CheckWindowNode(j, path, "$", problems);
    }
    return problems;
}

namespace
{
// Loads an asset the way the game does; its error (if any) is the one problem.
template <class T> std::vector<std::string> CheckLoads(const std::string& path)
{
    std::string error;
    if (T::LoadAsset(path, error))
    {
        return {};
    }
    // A loader that fails without a message would otherwise add an empty line to the report.
    return {error.empty() ? path + ": cannot be loaded" : error};
}

const bool s_registered = []
{
    Engine::Assets::RegisterValidator("ui/windows/", CheckUITemplateFile);
    Engine::Assets::RegisterValidator("ui/scenes/", CheckUITemplateFile);
    Engine::Assets::RegisterValidator("ui/animation/clips/", CheckLoads<Engine::AnimationClip>);
    Engine::Assets::RegisterValidator("ui/animation/controllers/", CheckLoads<Engine::AnimatorController>);
    return true;
}();
} // namespace

} // namespace Helpers
