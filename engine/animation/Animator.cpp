// The Animator component: a controller's layers of states and transitions played on the bound
// transforms, with parameters, cross-fades and animation events.
//
// Sections:
//   fields and life cycle: Fields, OnCreate, OnEnable
//   controller and binding: SetController, Reset, Rebind, Bind
//   parameters: SetFloat, SetInteger, SetBool, triggers
//   layers and state info: layer weights, current and next state, Play, CrossFade
//   state machine: transitions, StepLayer, animation events
//   pose: sampling clips and blend states, WritePose, Update
#include "engine/animation/Animator.h"

#include "engine/animation/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(Animator, "Animator");

namespace
{
constexpr int MAX_EVENT_PASSES = 4; // a huge frame fires a looping clip's events at most this often

// Clip time [s] of a state's normalised time.
float ClipTime(float normalizedTime, float clipLength, bool loop)
{
    // Keeps the fraction of the current pass: 2.25 on a 2 s clip gives 0.5 s. As floor rounds
    // down, a negative time wraps too: -0.25 gives 1.5 s.
    if (loop) return (normalizedTime - std::floor(normalizedTime)) * clipLength;
    return std::clamp(normalizedTime, 0.0f, 1.0f) * clipLength;
}

// An entry admits the transform it names and everything below it. The test for '/' stops a mere
// name prefix from matching: "Arm" admits "Arm/Hand" but not "Armour". An empty mask or an empty
// entry admits every path.
bool InsideMask(const std::string& path, const std::vector<std::string>& mask)
{
    if (mask.empty()) return true;
    for (const std::string& m : mask)
        if (m.empty() || path == m ||
            (path.size() > m.size() && path.compare(0, m.size(), m) == 0 && path[m.size()] == '/'))
            return true;
    return false;
}
} // namespace

Animator::Animator() = default;
Animator::~Animator() = default;

void Animator::Fields(FieldVisitor& f)
{
    f("m_controller", m_controller);
    f("m_speed", m_speed);
    f("m_updateMode", m_updateMode);
}

void Animator::OnCreate()
{
    // Skipped when SetController has already bound this controller, so that states and parameters
    // set since then are kept.
    if (m_controller && m_boundController != m_controller.Get()) Reset();
}

void Animator::OnEnable()
{
    // The flag outlives disabling, so enabling again does not add a second entry, which would step
    // this animator twice a frame. Without a current world it stays false and the next enabling
    // tries again.
    if (m_registered) return;
    if (World* world = World::Current())
    {
        world->GetOrCreateSystem<AnimationSystem>()->Add(this);
        m_registered = true;
    }
}

// ---- controller and binding ----

void Animator::SetController(std::shared_ptr<AnimatorController> controller)
{
    m_controller = AssetRef<AnimatorController>(std::move(controller));
    // Runs even if the controller is the one already in use, so setting it again restarts its
    // layers and parameters.
    Reset();
}

void Animator::SetController(const AssetRef<AnimatorController>& controller)
{
    m_controller = controller;
    Reset();
}

// Discards the run-time state and rebuilds it from m_controller. The targets are cleared only
// after they have served to restore the rest pose. m_restPoses and m_warnedParameters are kept on
// purpose across the swap. Without a controller the layer list stays empty, so layerCount() is 0
// and layer queries fail their range checks.
void Animator::Reset()
{
    // Put every animated child back to its rest pose before the old controller is forgotten, so
    // that channels the new controller does not animate are not left mid-swing.
    for (const Target& t : m_targets)
        if (Transform* tr = t.transform.Get())
        {
            if (t.position) tr->SetLocalPosition(t.rest.position);
            if (t.rotation) tr->SetLocalRotation(t.rest.rotation);
            if (t.scale) tr->SetLocalScale(t.rest.scale);
        }
    m_boundController = m_controller.Get();
    m_values.clear();
    m_layers.clear();
    m_targets.clear();
    m_clipBindings.clear();
    m_layerAllows.clear();
    m_pendingEvents.clear();
    m_bound = false;
    if (!m_boundController) return;
    // Values are stored in the order of the controller's parameters, so an index from
    // FindParameter fits both lists.
    for (const AnimatorParameter& p : m_boundController->Parameters())
        m_values.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (const AnimatorLayer& l : m_boundController->Layers())
    {
        LayerRun run;
        run.state = l.defaultState;
        run.weight = l.defaultWeight;
        m_layers.push_back(run);
    }
    Bind();
}

// Current states, times and parameter values are kept; only the links from clips to transforms are
// made anew.
void Animator::Rebind()
{
    m_bound = false;
    Bind();
}

// Builds the targets and the tables that refer to them by index: first the tracks of all clips,
// then the layer masks, then the pose buffer. Entry i of m_targets, of m_pose and of each row in
// m_layerAllows means the same transform, so these must be rebuilt together.
void Animator::Bind()
{
    m_targets.clear();
    m_clipBindings.clear();
    m_layerAllows.clear();
    m_bound = true;
    if (!m_boundController || !gameObject()) return;
    Transform* root = transform();
    auto targetFor = [&](const std::string& path) -> int
    {
        // Clips that animate the same path share one target, which lets their poses blend in one
        // slot.
        for (size_t i = 0; i < m_targets.size(); ++i)
            if (m_targets[i].path == path) return static_cast<int>(i);
        Transform* t = root->Find(path);
        if (!t)
        {
            Log::Warning("Animator on '{0}': no child '{1}' to animate", gameObject()->name(), path);
            return -1;
        }
        Target target;
        target.transform = t;
        target.path = path;
        // Only the first binding of a transform reads its current pose. Later ones reuse the
        // stored pose, as the transform may by then hold an animated one. The key is the handle,
        // not the path, so a renamed child keeps its rest pose.
        const Handle h = t->GetHandle();
        auto it =
            std::find_if(m_restPoses.begin(), m_restPoses.end(), [&](const auto& p) { return p.first == h; });
        if (it != m_restPoses.end())
            target.rest = it->second;
        else
        {
            target.rest = {t->localPosition(), t->localRotation(), t->localScale()};
            m_restPoses.emplace_back(h, target.rest);
        }
        m_targets.push_back(std::move(target));
        return static_cast<int>(m_targets.size()) - 1;
    };
    for (const AnimatorLayer& layer : m_boundController->Layers())
        for (const AnimatorState& state : layer.states)
            for (const AnimationClip* clip : state.Clips())
            {
                // A clip used by several states is bound once.
                if (m_clipBindings.count(clip)) continue;
                std::vector<int> binding;
                for (const AnimationTrack& track : clip->Tracks())
                {
                    const int ti = targetFor(track.path);
                    // Missing children are recorded as -1 instead of being left out, because
                    // SampleClip looks up the binding by track number.
                    binding.push_back(ti);
                    if (ti < 0) continue;
                    Target& t = m_targets[static_cast<size_t>(ti)];
                    // The flags add up over all clips of all layers. WritePose leaves a channel
                    // alone if no clip has keys for it.
                    t.position |= !track.position.empty();
                    t.rotation |= !track.rotation.empty();
                    t.scale |= !track.scale.empty();
                }
                m_clipBindings.emplace(clip, std::move(binding));
            }
    // Needs the finished target list, since each row holds one entry per target and any layer's
    // clips may add targets.
    for (const AnimatorLayer& layer : m_boundController->Layers())
    {
        std::vector<char> allows;
        for (const Target& t : m_targets)
            allows.push_back(InsideMask(t.path, layer.mask) ? 1 : 0);
        m_layerAllows.push_back(std::move(allows));
    }
    m_pose.assign(m_targets.size(), {});
}

// Notices destroyed transforms only. A child that was already missing when binding has no target
// and does not count as lost; otherwise Update would rebind and warn every frame. Renamed or moved
// children need a call to Rebind.
bool Animator::BindingLost() const
{
    for (const Target& t : m_targets)
        if (!t.transform) return true;
    return false;
}

// ---- parameters ----

int Animator::ParameterIndex(int nameHash, std::string_view nameForMessages) const
{
    const int i = m_boundController ? m_boundController->FindParameter(nameHash) : -1;
    // Without a controller (none set, or one that could not be loaded) there is nothing to miss.
    if (i < 0 && m_boundController &&
        std::find(m_warnedParameters.begin(), m_warnedParameters.end(), nameHash) == m_warnedParameters.end())
    {
        m_warnedParameters.push_back(nameHash);
        Log::Warning("Animator on '{0}': no parameter \"{1}\"",
                     gameObject() ? gameObject()->name() : std::string(),
                     nameForMessages.empty() ? std::to_string(nameHash) : std::string(nameForMessages));
    }
    return i;
}

void Animator::SetFloat(int nameHash, float value, std::string_view name)
{
    const int i = ParameterIndex(nameHash, name);
    // Only the float field is written, whatever the parameter's declared type. Holds reads the
    // integer field for Int parameters, so their conditions do not see a value set here.
    if (i >= 0) m_values[static_cast<size_t>(i)].f = value;
}

void Animator::SetInteger(int nameHash, int value, std::string_view name)
{
    const int i = ParameterIndex(nameHash, name);
    if (i >= 0) m_values[static_cast<size_t>(i)].i = value;
}

void Animator::SetBool(int nameHash, bool value, std::string_view name)
{
    const int i = ParameterIndex(nameHash, name);
    if (i >= 0) m_values[static_cast<size_t>(i)].b = value;
}

float Animator::GetFloat(std::string_view name) const
{
    const int i = ParameterIndex(StringToHash(name), name);
    return i >= 0 ? m_values[static_cast<size_t>(i)].f : 0.0f;
}

int Animator::GetInteger(std::string_view name) const
{
    const int i = ParameterIndex(StringToHash(name), name);
    return i >= 0 ? m_values[static_cast<size_t>(i)].i : 0;
}

bool Animator::GetBool(std::string_view name) const
{
    const int i = ParameterIndex(StringToHash(name), name);
    return i >= 0 && m_values[static_cast<size_t>(i)].b;
}

// Asks the controller directly instead of through ParameterIndex, so probing for an unknown name
// logs no warning.
bool Animator::HasParameter(std::string_view name) const
{
    return m_boundController && m_boundController->FindParameter(StringToHash(name)) >= 0;
}

// An index of -1 gives 1, which is neutral for a multiplier. Other indices must be valid for
// m_values.
float Animator::ParamFloat(int index) const
{
    return index >= 0 ? m_values[static_cast<size_t>(index)].f : 1.0f;
}

// ---- layers and state info ----

int Animator::GetLayerIndex(std::string_view layerName) const
{
    return m_boundController ? m_boundController->FindLayer(layerName) : -1;
}

std::string Animator::GetLayerName(int layer) const
{
    // The range check also covers a missing controller, because layerCount() is then 0.
    if (layer < 0 || layer >= layerCount()) return {};
    return m_boundController->Layers()[static_cast<size_t>(layer)].name;
}

float Animator::GetLayerWeight(int layer) const
{
    if (layer < 0 || layer >= layerCount()) return 0.0f;
    return layer == 0 ? 1.0f : m_layers[static_cast<size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight)
{
    assert(layer >= 0 && layer < layerCount());
    // The first layer passes the assert, but its weight is fixed, so the call does nothing there.
    if (layer <= 0 || layer >= layerCount()) return;
    m_layers[static_cast<size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// StepLayer divides by this, so it must stay above zero. With the fallback of 1, an empty state at
// speed 1 with exit time 2 can leave after 2 seconds.
float Animator::StateLength(const AnimatorState& s) const
{
    // Empty states and single-pose clips count seconds, so that exit times still mean something.
    const float length = MotionLength(s);
    return length > 0.0f ? length : 1.0f;
}

// Relies on the blend motions being sorted by rising threshold. With thresholds 0 and 4, lengths
// 1.2 s and 0.8 s and a parameter of 1, t is 0.25 and the length 1.1 s. Outside the thresholds the
// end motion's length is used unchanged.
float Animator::MotionLength(const AnimatorState& s) const
{
    if (s.clip) return s.clip->Length();
    if (s.blend.empty()) return 0.0f;
    const float v = ParamFloat(s.blendParameter);
    if (v <= s.blend.front().threshold) return s.blend.front().clip->Length();
    if (v >= s.blend.back().threshold) return s.blend.back().clip->Length();
    for (size_t i = 0; i + 1 < s.blend.size(); ++i)
        if (v <= s.blend[i + 1].threshold)
        {
            // The divisor is positive even if two thresholds are equal: v lies above threshold i,
            // or the search would have stopped earlier, and not above threshold i + 1.
            const float t = (v - s.blend[i].threshold) / (s.blend[i + 1].threshold - s.blend[i].threshold);
            return Math::Lerp(s.blend[i].clip->Length(), s.blend[i + 1].clip->Length(), t);
        }
    return s.blend.back().clip->Length();
}

// A negative product plays the state backwards, during which CollectEvents queues nothing; zero
// freezes it.
float Animator::StateSpeed(const AnimatorState& s) const
{
    return s.speed * (s.speedParameter >= 0 ? ParamFloat(s.speedParameter) : 1.0f);
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const
{
    const AnimatorState& s =
        m_boundController->Layers()[static_cast<size_t>(layer)].states[static_cast<size_t>(state)];
    AnimatorStateInfo info;
    info.shortNameHash = s.nameHash;
    info.fullPathHash = s.fullPathHash;
    info.tagHash = s.tagHash;
    info.normalizedTime = time;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = s.loop;
    return info;
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const
{
    assert(layer >= 0 && layer < layerCount());
    if (layer < 0 || layer >= layerCount()) return {};
    // During a cross-fade this is still the state being left; GetNextStateInfo gives the
    // destination.
    const LayerRun& run = m_layers[static_cast<size_t>(layer)];
    return Info(layer, run.state, run.time);
}

AnimatorStateInfo Animator::GetNextStateInfo(int layer) const
{
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = m_layers[static_cast<size_t>(layer)];
    return run.next >= 0 ? Info(layer, run.next, run.nextTime) : AnimatorStateInfo{};
}

bool Animator::IsInTransition(int layer) const
{
    return layer >= 0 && layer < layerCount() && m_layers[static_cast<size_t>(layer)].next >= 0;
}

float Animator::GetTransitionProgress(int layer) const
{
    if (!IsInTransition(layer)) return 0.0f;
    const LayerRun& run = m_layers[static_cast<size_t>(layer)];
    // The duration cannot be zero here: CrossFade and StartTransition set a destination only for
    // positive durations and otherwise switch at once.
    return std::clamp(run.transitionElapsed / run.transitionDuration, 0.0f, 1.0f);
}

bool Animator::HasState(int layer, int stateNameHash) const
{
    if (layer < 0 || layer >= layerCount()) return false;
    for (const AnimatorState& s : m_boundController->Layers()[static_cast<size_t>(layer)].states)
        if (s.nameHash == stateNameHash || s.fullPathHash == stateNameHash) return true;
    return false;
}

// `layer` is input and output: a negative value searches the layers in order and is replaced by
// the one found, so that the caller can index m_layers with it. It is left unchanged on failure.
// Only the plain state name is compared, while HasState also accepts the hash of the full path.
int Animator::FindStateForPlay(std::string_view name, int& layer) const
{
    for (int li = 0; li < layerCount(); ++li)
    {
        if (layer >= 0 && li != layer) continue;
        const auto& states = m_boundController->Layers()[static_cast<size_t>(li)].states;
        for (size_t si = 0; si < states.size(); ++si)
            if (states[si].name == name)
            {
                layer = li;
                return static_cast<int>(si);
            }
    }
    Log::Warning("Animator on '{0}': no state \"{1}\"", gameObject() ? gameObject()->name() : std::string(),
                 name);
    return -1;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime)
{
    const int s = FindStateForPlay(stateName, layer);
    if (s < 0) return;
    LayerRun& run = m_layers[static_cast<size_t>(layer)];
    run.state = s;
    run.time = normalizedTime;
    // Drops a running cross-fade. The elapsed and duration fields may keep old values, as they are
    // not read while `next` is -1.
    run.next = -1;
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer, float normalizedTime)
{
    if (duration <= 0.0f)
    {
        Play(stateName, layer, normalizedTime);
        return;
    }
    const int s = FindStateForPlay(stateName, layer);
    if (s < 0) return;
    LayerRun& run = m_layers[static_cast<size_t>(layer)];
    // A layer can mix two states at most, so an unfinished fade is taken as arrived. Fading from A
    // to B and then, at 30 percent, to C starts C's fade from B alone, not from the mix.
    if (run.next >= 0)
    {
        run.state = run.next;
        run.time = run.nextTime;
    }
    run.next = s;
    run.nextTime = normalizedTime;
    run.transitionElapsed = 0.0f;
    run.transitionDuration = duration;
}

// ---- state machine ----

bool Animator::Holds(const AnimatorCondition& c) const
{
    const ParameterValue& v = m_values[static_cast<size_t>(c.parameter)];
    const AnimatorParameterType type = m_boundController->Parameters()[static_cast<size_t>(c.parameter)].type;
    const float number = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
    switch (c.mode)
    {
    case AnimatorConditionMode::If:
        return v.b;
    case AnimatorConditionMode::IfNot:
        return !v.b;
    case AnimatorConditionMode::Greater:
        return number > c.threshold;
    case AnimatorConditionMode::Less:
        return number < c.threshold;
    case AnimatorConditionMode::Equals:
        return v.i == static_cast<int>(std::lround(c.threshold));
    case AnimatorConditionMode::NotEqual:
        return v.i != static_cast<int>(std::lround(c.threshold));
    }
    return false;
}

bool Animator::CanFire(const AnimatorTransition& t, float prevTime, float time,
                       const AnimatorState& from) const
{
    if (t.hasExitTime)
    {
        bool reached;
        // With exit time 0.75, a step from 0.7 to 0.8 takes the floor from -1 to 0 and offers the
        // exit; the step from 0.8 to 0.9 does not. Conditions that come true later wait for 1.75.
        // Exit times of 1 or more, and states that do not loop, compare the total time instead,
        // and the exit then stays open.
        if (from.loop && t.exitTime < 1.0f)
            // Looping states offer the exit once per pass, when the pass crosses the exit time.
            reached = time > prevTime && std::floor(time - t.exitTime) > std::floor(prevTime - t.exitTime);
        else
            reached = time >= t.exitTime;
        if (!reached) return false;
    }
    // All conditions must hold. With an empty list the exit time alone decides, and without that
    // either the transition fires at once.
    for (const AnimatorCondition& c : t.conditions)
        if (!Holds(c)) return false;
    return true;
}

// Clears triggers but leaves bools as they are. This happens when a transition starts, not when it
// is tested, so an unused trigger stays set for later frames. Layers step in order, so a trigger
// that two layers wait for goes to the lower one.
void Animator::Consume(const AnimatorTransition& t)
{
    for (const AnimatorCondition& c : t.conditions)
        if (m_boundController->Parameters()[static_cast<size_t>(c.parameter)].type ==
            AnimatorParameterType::Trigger)
            m_values[static_cast<size_t>(c.parameter)].b = false;
}

void Animator::StartTransition(int layer, const AnimatorTransition& t)
{
    Consume(t);
    LayerRun& run = m_layers[static_cast<size_t>(layer)];
    // Switching directly keeps a zero duration out of GetTransitionProgress, which divides by it.
    if (t.duration <= 0.0f)
    {
        run.state = t.to;
        run.time = t.offset;
        run.next = -1;
        return;
    }
    run.next = t.to;
    run.nextTime = t.offset;
    run.transitionElapsed = 0.0f;
    run.transitionDuration = t.duration;
}

// Advances the layer's times first, then starts at most one transition. A state entered here first
// advances in the next frame.
void Animator::StepLayer(int layer, float dt)
{
    const AnimatorLayer& def = m_boundController->Layers()[static_cast<size_t>(layer)];
    LayerRun& run = m_layers[static_cast<size_t>(layer)];
    // A layer of zero weight still advances and changes state, so it is up to date when its weight
    // rises; only its events are muted.
    const bool eventsOn = layer == 0 || run.weight > 0.0f;

    const AnimatorState* cur = &def.states[static_cast<size_t>(run.state)];
    float prev = run.time;
    // Seconds become passes: dt 0.1 at speed 2 in a 0.5 s state adds 0.4.
    run.time += dt * StateSpeed(*cur) / StateLength(*cur);
    if (eventsOn) CollectEvents(*cur, prev, run.time);
    if (run.next >= 0)
    {
        const AnimatorState& next = def.states[static_cast<size_t>(run.next)];
        const float nextPrev = run.nextTime;
        run.nextTime += dt * StateSpeed(next) / StateLength(next);
        if (eventsOn) CollectEvents(next, nextPrev, run.nextTime);
        // The absolute value lets a fade finish while the animator plays backwards. The animator's
        // speed scales the fade through dt, but the states' own speeds do not.
        run.transitionElapsed += std::fabs(dt);
        if (run.transitionElapsed >= run.transitionDuration)
        {
            run.state = run.next;
            run.time = run.nextTime;
            run.next = -1;
            // The exit time tests below must see the arrived state's own step of this frame, so
            // its previous time and definition replace those of the state just left.
            prev = nextPrev;
            cur = &next;
        }
    }

    // Any-state transitions first; they may cut into a running cross-fade, which then counts
    // as arrived at its destination.
    const int source = run.next >= 0 ? run.next : run.state;
    // List order is priority. Skipping transitions to the current or incoming state keeps a
    // lasting condition from restarting that state every frame. While a fade runs, exit times are
    // tested against the state being left.
    for (const AnimatorTransition& t : def.anyStateTransitions)
    {
        if (t.to == source && !t.canTransitionToSelf) continue;
        if (!CanFire(t, prev, run.time, *cur)) continue;
        if (run.next >= 0)
        {
            // StartTransition sets only the destination when there is a duration, so the
            // interrupted one must become the source first.
            run.state = run.next;
            run.time = run.nextTime;
            run.next = -1;
        }
        StartTransition(layer, t);
        return;
    }
    if (run.next >= 0) return; // a cross-fade runs to its end
    for (const AnimatorTransition& t : cur->transitions)
        if (CanFire(t, prev, run.time, *cur))
        {
            StartTransition(layer, t);
            return;
        }
}

void Animator::CollectEvents(const AnimatorState& s, float prevTime, float time)
{
    // Covers both a paused and a backward step.
    if (time <= prevTime) return;
    // A blend fires the events of its heaviest motion only, so that footsteps do not double.
    const AnimationClip* clip = s.clip.get();
    if (!clip && !s.blend.empty())
    {
        const float v = ParamFloat(s.blendParameter);
        // The nearest threshold stands for the heaviest motion: with 0, 2 and 4 and a value of 2.5
        // it is the one at 2. On a tie the earlier motion wins.
        float best = 1e30f;
        for (const BlendMotion& m : s.blend)
            if (std::fabs(m.threshold - v) < best)
            {
                best = std::fabs(m.threshold - v);
                clip = m.clip.get();
            }
    }
    if (!clip || clip->Events().empty() || clip->Length() <= 0.0f) return;
    const float len = clip->Length();
    // The half-open range gives an event on a frame boundary to just one of the two frames. In a 2
    // s looping clip, a step from 1.2 to 1.3 covers 2.4 s to 2.6 s, so an event at 0.5 s fires at
    // 2.5 s in pass 1.
    const double from = static_cast<double>(prevTime) * len, to = static_cast<double>(time) * len; // [s]
    // Events fire when playback passes their time: from <= time < to, once per pass.
    int firstPass = static_cast<int>(std::floor(from / len)),
        lastPass = static_cast<int>(std::floor(to / len));
    if (!s.loop)
    {
        // The time goes on past 1 in such a state, so restricting it to pass 0 stops events from
        // repeating while the last pose is held.
        firstPass = 0;
        lastPass = 0;
    }
    // Keeps the latest passes: a step over passes 3 to 9 fires those of 6 to 9.
    firstPass = std::max(firstPass, lastPass - MAX_EVENT_PASSES + 1);
    for (int pass = firstPass; pass <= lastPass; ++pass)
        for (const AnimationEvent& e : clip->Events())
        {
            const double at = static_cast<double>(pass) * len + e.time;
            if (at >= from && at < to) m_pendingEvents.push_back(e);
        }
}

// Runs handlers on local lists, because a handler may swap the controller, which clears
// m_pendingEvents. Receivers are held as Refs and checked again before each event, since an
// earlier handler may have destroyed or disabled them. Receivers added meanwhile wait for the next
// dispatch.
void Animator::DispatchEvents()
{
    if (m_pendingEvents.empty()) return;
    std::vector<AnimationEvent> events;
    events.swap(m_pendingEvents);
    std::vector<Ref<Behaviour>> receivers;
    for (Behaviour* b : gameObject()->GetComponents<Behaviour>())
        if (dynamic_cast<AnimationEventReceiver*>(b)) receivers.emplace_back(b);
    // The cast below cannot fail, as only behaviours that implement the interface were collected.
    for (const AnimationEvent& e : events)
        for (const Ref<Behaviour>& r : receivers)
            if (Behaviour* b = r.Get(); b && b->isActiveAndEnabled())
                dynamic_cast<AnimationEventReceiver*>(b)->OnAnimationEvent(e);
}

// ---- pose ----

void Animator::SampleClip(int layer, const AnimationClip& clip, float clipTime, Pose& pose)
{
    const auto it = m_clipBindings.find(&clip);
    if (it == m_clipBindings.end()) return;
    const std::vector<char>& allows = m_layerAllows[static_cast<size_t>(layer)];
    const auto& tracks = clip.Tracks();
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        const int ti = it->second[i];
        // Missing and masked targets keep the value already in `pose`, as do channels without
        // keys, so the layers below show through.
        if (ti < 0 || !allows[static_cast<size_t>(ti)]) continue;
        TargetPose& p = pose[static_cast<size_t>(ti)];
        const AnimationTrack& track = tracks[i];
        if (!track.position.empty()) p.position = track.SamplePosition(clipTime);
        if (!track.rotation.empty()) p.rotation = track.SampleRotation(clipTime);
        if (!track.scale.empty()) p.scale = track.SampleScale(clipTime);
    }
}

void Animator::SampleState(int layer, const AnimatorState& s, float normalizedTime, Pose& pose)
{
    if (s.clip)
    {
        SampleClip(layer, *s.clip, ClipTime(normalizedTime, s.clip->Length(), s.loop), pose);
        return;
    }
    if (s.blend.empty()) return; // empty state: the pose below shows through
    const float v = ParamFloat(s.blendParameter);
    // These defaults also serve values at or below the first threshold, which play the first
    // motion alone.
    size_t a = 0, b = 0;
    float t = 0.0f;
    if (v >= s.blend.back().threshold)
        a = b = s.blend.size() - 1;
    else if (v > s.blend.front().threshold)
        for (size_t i = 0; i + 1 < s.blend.size(); ++i)
            if (v <= s.blend[i + 1].threshold)
            {
                a = i;
                b = i + 1;
                t = (v - s.blend[i].threshold) / (s.blend[i + 1].threshold - s.blend[i].threshold);
                break;
            }
    const AnimationClip& ca = *s.blend[a].clip;
    if (a == b || t <= 0.0f)
    {
        SampleClip(layer, ca, ClipTime(normalizedTime, ca.Length(), s.loop), pose);
        return;
    }
    const AnimationClip& cb = *s.blend[b].clip;
    // Both sides start from the pose below, so a channel that only one of the clips animates
    // blends towards that pose. `pose` must not itself be one of these two buffers.
    m_blendA = pose;
    m_blendB = pose;
    // Both clips use the same normalised time scaled to their own lengths, which keeps their
    // cycles in step: 0.5 is 0.6 s in a 1.2 s clip and 0.4 s in a 0.8 s clip.
    SampleClip(layer, ca, ClipTime(normalizedTime, ca.Length(), s.loop), m_blendA);
    SampleClip(layer, cb, ClipTime(normalizedTime, cb.Length(), s.loop), m_blendB);
    Blend(m_blendA, m_blendB, t);
    // Swapping hands over the result without a copy; the old contents of `pose` become scratch.
    pose.swap(m_blendA);
}

void Animator::Blend(Pose& into, const Pose& other, float t) const
{
    if (t <= 0.0f) return;
    if (t >= 1.0f)
    {
        into = other;
        return;
    }
    for (size_t i = 0; i < into.size(); ++i)
    {
        into[i].position = glm::mix(into[i].position, other[i].position, t);
        into[i].scale = glm::mix(into[i].scale, other[i].scale, t);
        // Normalising keeps rounding errors from growing as rotations pass through several blends.
        into[i].rotation = glm::normalize(glm::slerp(into[i].rotation, other[i].rotation, t));
    }
}

void Animator::WritePose()
{
    for (size_t i = 0; i < m_targets.size(); ++i)
    {
        const Target& t = m_targets[i];
        Transform* tr = t.transform.Get();
        // A transform destroyed since the binding check is skipped; BindingLost makes the next
        // Update rebind.
        if (!tr) continue;
        const TargetPose& p = m_pose[i];
        // Unchanged values are not written, so that still children do not look moved.
        if (t.position && tr->localPosition() != p.position) tr->SetLocalPosition(p.position);
        if (t.rotation && tr->localRotation() != p.rotation) tr->SetLocalRotation(p.rotation);
        if (t.scale && tr->localScale() != p.scale) tr->SetLocalScale(p.scale);
    }
}

void Animator::Update(float deltaTime)
{
    // Catches a controller that changed without SetController, such as through the field visitor.
    if (m_controller.Get() != m_boundController) Reset();
    if (!m_boundController) return;
    if (!m_bound || BindingLost()) Rebind();

    const float dt = deltaTime * m_speed;
    // All layers advance before any is sampled, so the pose shows this frame's transitions.
    for (int li = 0; li < layerCount(); ++li)
        StepLayer(li, dt);

    // Each layer starts from the pose below it (the rest pose under the first) and is mixed
    // over it by its weight; a cross-fade mixes the two states' poses by its progress.
    for (size_t i = 0; i < m_targets.size(); ++i)
        m_pose[i] = m_targets[i].rest;
    const auto& layers = m_boundController->Layers();
    for (int li = 0; li < layerCount(); ++li)
    {
        const LayerRun& run = m_layers[static_cast<size_t>(li)];
        const float weight = li == 0 ? 1.0f : run.weight;
        if (weight <= 0.0f) continue;
        const AnimatorLayer& def = layers[static_cast<size_t>(li)];
        // Channels this layer does not animate stay equal to m_pose, so mixing them by weight
        // leaves them as they are.
        m_layerPose = m_pose;
        SampleState(li, def.states[static_cast<size_t>(run.state)], run.time, m_layerPose);
        if (run.next >= 0)
        {
            m_nextPose = m_pose;
            SampleState(li, def.states[static_cast<size_t>(run.next)], run.nextTime, m_nextPose);
            Blend(m_layerPose, m_nextPose, GetTransitionProgress(li));
        }
        Blend(m_pose, m_layerPose, weight);
    }
    WritePose();
    // Comes last so that handlers see the new pose on the transforms, and because a handler may
    // change the layers and targets used above.
    DispatchEvents();
}
} // namespace Engine
