// The animator controller asset: parameters, layers, states with their motions, and the
// transitions between states. Read from JSON under assets/animation/controllers/ (format in
// assets/animation/README.md); shared by every Animator that uses it, never changed at run time.
#pragma once

#include "engine/animation/AnimationClip.h"
#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{
enum class AnimatorParameterType
{
    Float,
    Int,
    Bool,
    Trigger // a bool that the transition using it clears
};
TOLLBROOK_ENUM(AnimatorParameterType, {"Float", 0}, {"Int", 1}, {"Bool", 2}, {"Trigger", 3})

enum class AnimatorConditionMode
{
    If,      // bool or trigger is set
    IfNot,   // bool is clear
    Greater, // float or int above the threshold
    Less,    // float or int below the threshold
    Equals,  // int equal to the threshold
    NotEqual // int different from the threshold
};
TOLLBROOK_ENUM(AnimatorConditionMode, {"If", 0}, {"IfNot", 1}, {"Greater", 2}, {"Less", 3}, {"Equals", 4},
               {"NotEqual", 5})

// Animator parameter and state names are compared by this 32-bit hash.
int AnimatorStringToHash(std::string_view name);

struct AnimatorParameter
{
    std::string name;
    int nameHash = 0;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition
{
    int parameter = -1; // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition
{
    int to = -1;                               // state index in the layer
    std::vector<AnimatorCondition> conditions; // all must hold
    bool hasExitTime = false;
    float exitTime = 1.0f;            // [normalised time of the source state]
    float duration = 0.0f;            // [s] cross-fade
    float offset = 0.0f;              // [normalised] where the destination starts
    bool canTransitionToSelf = false; // any-state transitions only
};

// One clip of a 1D blend: the weight goes to the two motions whose thresholds enclose the
// parameter's value.
struct BlendMotion
{
    float threshold = 0.0f;
    std::shared_ptr<AnimationClip> clip;
};

struct AnimatorState
{
    std::string name;
    int nameHash = 0;     // of the name
    int fullPathHash = 0; // of "<layer>.<name>"
    std::string tag;
    int tagHash = 0;
    std::shared_ptr<AnimationClip> clip; // nullptr: an empty state (holds the pose below)
    int blendParameter = -1;             // float parameter index, with `blend`
    std::vector<BlendMotion> blend;      // sorted by threshold
    float speed = 1.0f;
    int speedParameter = -1; // float parameter multiplying `speed`, or -1
    bool loop = false;
    std::vector<AnimatorTransition> transitions; // in priority order
    std::vector<const AnimationClip*> Clips() const;
};

struct AnimatorLayer
{
    std::string name;
    float defaultWeight = 1.0f; // the first layer always weighs 1
    // Paths of children (with their subtrees) this layer may animate; empty = all.
    std::vector<std::string> mask;
    std::vector<AnimatorState> states;
    int defaultState = 0;
    std::vector<AnimatorTransition> anyStateTransitions; // checked before the state's own

    int FindState(std::string_view name) const; // -1 when absent
};

class AnimatorController
{
public:
    static std::shared_ptr<AnimatorController> LoadAsset(const std::string& path, std::string& error);
    // Clip paths are loaded through the asset cache.
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& j,
                                                        const std::string& sourceName, std::string& error);

    const std::string& Name() const { return m_name; }
    const std::vector<AnimatorParameter>& Parameters() const { return m_parameters; }
    const std::vector<AnimatorLayer>& Layers() const { return m_layers; }
    int FindParameter(int nameHash) const; // -1 when absent
    int FindLayer(std::string_view name) const;

private:
    std::string m_name;
    std::vector<AnimatorParameter> m_parameters;
    std::vector<AnimatorLayer> m_layers;
};
} // namespace Engine
