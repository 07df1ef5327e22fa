// Animator: runs an AnimatorController on a game object's children. Each layer is a state
// machine; the pose is written to the children's local position, rotation and scale once a
// frame (phase 6, by the AnimationSystem), and clip events go to the object's behaviours.
#pragma once

#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Engine
{
class Transform;

// Implemented by behaviours that want the clip events of the Animator on their object.
class AnimationEventReceiver
{
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

struct AnimatorStateInfo
{
    int shortNameHash = 0; // hash of the state's name
    int fullPathHash = 0;  // hash of "<layer>.<state>"
    int tagHash = 0;
    // Loops counted in the whole part: 2.25 = a quarter into the third pass. A state that does
    // not loop keeps counting past 1 while it holds its last pose.
    float normalizedTime = 0.0f;
    float length = 0.0f; // [s] of one pass at speed 1 (blends: weighted by the blend)
    float speed = 1.0f;  // the state's speed times its multiplier
    bool loop = false;

    int nameHash() const { return shortNameHash; }
    // "Swing Axe" or "Torso.Swing Axe".
    bool IsName(std::string_view name) const
    {
        const int h = AnimatorStringToHash(name);
        return h == shortNameHash || h == fullPathHash;
    }
    bool IsTag(std::string_view tag) const { return AnimatorStringToHash(tag) == tagHash; }
};

enum class AnimatorUpdateMode
{
    Normal,      // scaled game time
    UnscaledTime // keeps running while the game is paused
};
TOLLBROOK_ENUM(AnimatorUpdateMode, {"Normal", 0}, {"UnscaledTime", 1})

class Animator : public Behaviour
{
public:
    Animator();
    ~Animator() override;

    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    // ---- controller ----
    AnimatorController* controller() const { return m_controller.Get(); }
    // Swapping restarts every layer in its default state with the new parameters' defaults.
    void SetController(std::shared_ptr<AnimatorController> controller);
    void SetController(const AssetRef<AnimatorController>& controller);
    // Re-finds the animated children (after children were added, renamed or replaced).
    void Rebind();

    // ---- parameters (unknown names: one warning per name, then ignored) ----
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value, name); }
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
    void SetTrigger(std::string_view name) { SetBool(StringToHash(name), true, name); }
    void ResetTrigger(std::string_view name) { SetBool(StringToHash(name), false, name); }
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool GetBool(std::string_view name) const; // also triggers
    bool HasParameter(std::string_view name) const;
    void SetFloat(int nameHash, float value, std::string_view nameForMessages = {});
    void SetInteger(int nameHash, int value, std::string_view nameForMessages = {});
    void SetBool(int nameHash, bool value, std::string_view nameForMessages = {});

    // ---- layers and states ----
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    int GetLayerIndex(std::string_view layerName) const; // -1 when absent
    std::string GetLayerName(int layer) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight); // [0, 1]; the first layer always weighs 1
    AnimatorStateInfo GetCurrentStateInfo(int layer) const;
    // The destination while in transition, else an empty info.
    AnimatorStateInfo GetNextStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // [0, 1] progress of the cross-fade; 0 when not in transition.
    float GetTransitionProgress(int layer) const;
    bool HasState(int layer, int stateNameHash) const;
    // Jumps to a state now (layer -1: the first layer that has it) at a normalised time.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = 0.0f);
    // Cross-fades to a state over `duration` seconds.
    void CrossFade(std::string_view stateName, float duration, int layer = -1, float normalizedTime = 0.0f);

    // ---- playback ----
    float speed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    AnimatorUpdateMode updateMode() const { return m_updateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { m_updateMode = mode; }
    // Advances by `deltaTime` seconds and writes the pose; the AnimationSystem calls it each
    // frame for enabled animators. Tests may call it directly.
    void Update(float deltaTime);

    void Fields(FieldVisitor& f) override;
    void OnCreate() override;
    void OnEnable() override;

private:
    struct LayerRun
    {
        int state = 0;
        float time = 0.0f; // [normalised] of `state`
        int next = -1;     // destination of the running transition, or -1
        float nextTime = 0.0f;
        float transitionElapsed = 0.0f;  // [s]
        float transitionDuration = 0.0f; // [s]
        float weight = 1.0f;
    };
    struct TargetPose
    {
        Vec3 position{0.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 scale{1.0f};
    };
    struct Target
    {
        Ref<Transform> transform;
        std::string path;
        TargetPose rest; // the pose before this animator first moved it
        bool position = false, rotation = false, scale = false; // channels some clip animates
    };
    using Pose = std::vector<TargetPose>;

    void Reset();
    void Bind();
    bool BindingLost() const;
    int ParameterIndex(int nameHash, std::string_view nameForMessages) const;
    float ParamFloat(int index) const;
    bool Holds(const AnimatorCondition& c) const;
    bool CanFire(const AnimatorTransition& t, float prevTime, float time, const AnimatorState& from) const;
    void Consume(const AnimatorTransition& t);
    void StartTransition(int layer, const AnimatorTransition& t);
    void StepLayer(int layer, float dt);
    float StateLength(const AnimatorState& s) const;  // [s] > 0
    float MotionLength(const AnimatorState& s) const; // [s] of the clips; 0 for none
    float StateSpeed(const AnimatorState& s) const;
    AnimatorStateInfo Info(int layer, int state, float time) const;
    void SampleState(int layer, const AnimatorState& s, float normalizedTime, Pose& pose);
    void SampleClip(int layer, const AnimationClip& clip, float clipTime, Pose& pose);
    void Blend(Pose& into, const Pose& other, float t) const;
    void WritePose();
    void CollectEvents(const AnimatorState& s, float prevTime, float time);
    void DispatchEvents();
    int FindStateForPlay(std::string_view name, int& layer) const;

    AssetRef<AnimatorController> m_controller;
    float m_speed = 1.0f;
    AnimatorUpdateMode m_updateMode = AnimatorUpdateMode::Normal;

    // Run-time state of the controller in use (rebuilt when it is swapped).
    const AnimatorController* m_boundController = nullptr;
    struct ParameterValue
    {
        float f = 0.0f;
        int i = 0;
        bool b = false; // bools and triggers
    };
    std::vector<ParameterValue> m_values; // per controller parameter
    std::vector<LayerRun> m_layers;
    std::vector<Target> m_targets;
    // Per clip: the target index of each track (-1 when the child is missing).
    std::unordered_map<const AnimationClip*, std::vector<int>> m_clipBindings;
    std::vector<std::vector<char>> m_layerAllows; // [layer][target]: inside the layer's mask
    // Rest poses survive rebinding and controller swaps, so a swap never bakes in a pose.
    std::vector<std::pair<Handle, TargetPose>> m_restPoses;
    bool m_bound = false;
    bool m_registered = false;                                // with the world's AnimationSystem
    Pose m_pose, m_layerPose, m_nextPose, m_blendA, m_blendB; // scratch, kept to avoid allocations
    std::vector<AnimationEvent> m_pendingEvents;
    mutable std::vector<int> m_warnedParameters; // hashes already reported unknown
};
} // namespace Engine
