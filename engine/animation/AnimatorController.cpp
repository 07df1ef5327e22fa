/*
 * Builds an animator controller from JSON and answers lookups by name or hash on the result.
 * LoadAsset reads the file and hands it to FromJson, which reads the parameters first, then each
 * layer, because conditions, blends and speed multipliers store indexes into the parameter list.
 * Within a layer the state names are collected before the state bodies, since transitions store
 * state indexes. Errors gather in the shared JsonFieldReader while reading goes on, and a failed
 * read returns nullptr instead of a partly filled controller. Two validators for the asset folders
 * run the same loading code and are registered during static initialisation.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
// A state's or a blend motion's clip: a path under assets/, or a clip written out in place
// (small controllers, tests). nullptr, reported, when it can't be had.
std::shared_ptr<AnimationClip> ReadClip(JsonFieldReader& f)
{
    if (f.Current().is_object())
    {
        f.BeginStruct();
        // An inline clip has no path of its own, so it is named after the controller file and its
        // position in the JSON.
        auto clip = AnimationClip::ReadFields(f, f.File() + ": " + f.Path());
        f.EndStruct();
        return clip;
    }
    if (!f.Current().is_string())
    {
        f.Fail("expected a clip path or a clip written in place");
        return nullptr;
    }
    const std::string path = f.Current().get<std::string>();
    AssetRef<AnimationClip> ref;
    std::string error;
    // A clip that can't be loaded costs its state only: the state plays nothing.
    if (!ref.Load(path, error)) f.LeaveOut(path, error);
    return ref.Shared();
}

// Reads the parts of a controller that refer to its parameters and states.
class ControllerReader
{
public:
    // Both references must outlive the reader. Indexes handed out refer to `params`, so that list
    // must be complete before the first lookup.
    ControllerReader(JsonFieldReader& f, const std::vector<AnimatorParameter>& params)
        : m_f(f), m_params(params)
    {
    }

    // Field `name`, a parameter's name: its index, -1 when absent or unknown (reported).
    int Parameter(const char* name, bool required)
    {
        std::string parameter;
        if (!(required ? m_f.Require(name, parameter) : m_f.Read(name, parameter))) return -1;
        // Matching goes by hash, as in FindParameter, and the position found is what conditions
        // and states store.
        const int hash = AnimatorStringToHash(parameter);
        for (size_t i = 0; i < m_params.size(); ++i)
            if (m_params[i].nameHash == hash) return static_cast<int>(i);
        m_f.FailAt(name, "no parameter named \"" + parameter + "\"");
        return -1;
    }
    // Field `name`, a Float parameter (`use` says what for).
    int FloatParameter(const char* name, bool required, const char* use)
    {
        // A parameter of the wrong type is reported, but its index is still returned so that
        // reading can go on.
        const int p = Parameter(name, required);
        if (p >= 0 && m_params[static_cast<size_t>(p)].type != AnimatorParameterType::Float)
            m_f.FailAt(name, use);
        return p;
    }

    AnimatorCondition Condition()
    {
        m_f.BeginStruct();
        AnimatorCondition c;
        c.parameter = Parameter("parameter", true);
        // The error count tells a rejected mode from an accepted one, so a bad mode is not
        // reported a second time by the type check below. If the field is absent and no error is
        // added, the default If is checked against the parameter like a written mode.
        const size_t before = m_f.ErrorCount();
        m_f.Choice("mode", c.mode);
        const bool modeRead = m_f.ErrorCount() == before;
        m_f("threshold", c.threshold);
        if (c.parameter >= 0 && modeRead)
        {
            const AnimatorParameterType type = m_params[static_cast<size_t>(c.parameter)].type;
            // Bool and Trigger carry no number, so the threshold modes refuse them. Example:
            // Greater on a Trigger gives isFlag true, fits false and an error, while Greater on an
            // Int passes. IfNot takes Bool but not Trigger, and the equality modes take Int but
            // not Float.
            const bool isFlag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
            bool fits = false;
            switch (c.mode)
            {
            case AnimatorConditionMode::If:
                fits = isFlag;
                break;
            case AnimatorConditionMode::IfNot:
                fits = type == AnimatorParameterType::Bool;
                break;
            case AnimatorConditionMode::Greater:
            case AnimatorConditionMode::Less:
                fits = !isFlag;
                break;
            case AnimatorConditionMode::Equals:
            case AnimatorConditionMode::NotEqual:
                fits = type == AnimatorParameterType::Int;
                break;
            }
            if (!fits)
                m_f.FailAt("mode", std::string("mode ") + EnumName(c.mode) + " does not apply to a " +
                                       EnumName(type) + " parameter");
        }
        m_f.EndStruct();
        return c;
    }

    // Reads one transition of `layer`. The layer must already hold all its state names, because
    // the target is resolved to an index here; an unknown target leaves -1 and an error.
    AnimatorTransition Transition(const AnimatorLayer& layer, bool anyState)
    {
        m_f.BeginStruct();
        AnimatorTransition t;
        std::string to;
        if (m_f.Require("to", to))
        {
            t.to = layer.FindState(to);
            if (t.to < 0) m_f.FailAt("to", "no state named \"" + to + "\" in layer \"" + layer.name + "\"");
        }
        if (m_f.BeginField("conditions"))
        {
            const size_t n = m_f.BeginArray(0);
            for (size_t i = 0; i < n; ++i)
            {
                m_f.BeginElement(i);
                t.conditions.push_back(Condition());
                m_f.EndElement();
            }
            m_f.EndArray();
            m_f.EndField();
        }
        // Writing an exit time is enough to switch it on. The explicit flag is read afterwards and
        // has the last word: "exitTime": 0.8 alone gives true, and adding "hasExitTime": false
        // turns it off while 0.8 stays stored. Swapping the two steps would lose that override.
        t.hasExitTime = m_f.Current().contains("exitTime");
        if (m_f.Read("exitTime", t.exitTime) && t.exitTime < 0.0f)
            m_f.FailAt("exitTime", "must not be negative");
        m_f("hasExitTime", t.hasExitTime);
        if (m_f.Read("duration", t.duration) && (t.duration < 0.0f || !std::isfinite(t.duration)))
            m_f.FailAt("duration", "must not be negative");
        if (m_f.Read("offset", t.offset) && t.offset < 0.0f) m_f.FailAt("offset", "must not be negative");
        m_f("canTransitionToSelf", t.canTransitionToSelf);
        // An exit time is measured in the source state's normalised time, and an any-state
        // transition has no fixed source. Together with the next check this means that an
        // any-state transition needs at least one condition. Both checks must follow the reading
        // of the flag and the conditions.
        if (anyState && t.hasExitTime) m_f.Fail("any-state transitions have no exit time");
        if (t.conditions.empty() && !t.hasExitTime)
            m_f.Fail("a transition without conditions needs an exit time (else it fires every frame)");
        m_f.EndStruct();
        return t;
    }

    // Field `name`, a list of transitions.
    void Transitions(const char* name, const AnimatorLayer& layer, bool anyState,
                     std::vector<AnimatorTransition>& out)
    {
        // An absent list is allowed and leaves `out` as it was. Elements are appended in file
        // order, which is the priority order of the transitions.
        if (!m_f.BeginField(name)) return;
        const size_t n = m_f.BeginArray(0);
        for (size_t i = 0; i < n; ++i)
        {
            m_f.BeginElement(i);
            out.push_back(Transition(layer, anyState));
            m_f.EndElement();
        }
        m_f.EndArray();
        m_f.EndField();
    }

    // Fills the state's blend list in rising threshold order. A motion without a clip is not
    // added, so every entry in the list has one; State and Clips dereference those pointers
    // without a check.
    void Blend(AnimatorState& s)
    {
        m_f.BeginStruct();
        s.blendParameter = FloatParameter("parameter", true, "a blend needs a Float parameter");
        if (!m_f.BeginField("motions"))
            m_f.Fail("missing \"motions\"");
        else
        {
            const size_t n = m_f.BeginArray(0);
            if (n == 0 && m_f.Current().is_array()) m_f.Fail("a blend needs at least one motion");
            for (size_t i = 0; i < n; ++i)
            {
                m_f.BeginElement(i);
                m_f.BeginStruct();
                BlendMotion m;
                if (!m_f.Current().contains("threshold") || !m_f.Current().contains("clip"))
                    m_f.Fail("needs \"threshold\" and \"clip\"");
                // The comparison is with the last motion kept, and equal values are refused too:
                // thresholds 0, 1, 1 report the third. A motion dropped for lack of a clip does
                // not take part, so after one the next is compared with the entry before it, or
                // with nothing if the list is still empty.
                if (m_f.Read("threshold", m.threshold) && !s.blend.empty() &&
                    m.threshold <= s.blend.back().threshold)
                    m_f.FailAt("threshold", "thresholds must increase");
                if (m_f.BeginField("clip"))
                {
                    m.clip = ReadClip(m_f);
                    m_f.EndField();
                }
                // Dropping the motion here keeps null clips out of the blend.
                if (m.clip) s.blend.push_back(std::move(m));
                m_f.EndStruct();
                m_f.EndElement();
            }
            m_f.EndArray();
            m_f.EndField();
        }
        m_f.EndStruct();
    }

    // The fields of a state besides its name (read before, so that transitions may point at any
    // state of the layer).
    void State(const AnimatorLayer& layer, AnimatorState& s)
    {
        m_f("tag", s.tag);
        s.tagHash = AnimatorStringToHash(s.tag);
        if (m_f.Current().contains("clip") && m_f.Current().contains("blend"))
            m_f.Fail("a state has a clip or a blend, not both");
        if (m_f.BeginField("clip"))
        {
            s.clip = ReadClip(m_f);
            m_f.EndField();
        }
        if (m_f.BeginField("blend"))
        {
            Blend(s);
            m_f.EndField();
        }
        if (m_f.Read("speed", s.speed) && !std::isfinite(s.speed)) m_f.FailAt("speed", "not a number");
        // Optional: without the field the index is -1 and `speed` stands alone.
        s.speedParameter =
            FloatParameter("speedParameter", false, "a speed multiplier needs a Float parameter");
        // The default for looping comes from the motions: one looping clip among several is
        // enough. The "loop" field is read after that and overrides it, so a blend of a looping
        // and a non-looping clip loops unless the file says "loop": false.
        bool clipLoops = s.clip ? s.clip->IsLooping() : false;
        for (const BlendMotion& m : s.blend)
            clipLoops |= m.clip->IsLooping();
        s.loop = clipLoops;
        m_f("loop", s.loop);
        Transitions("transitions", layer, false, s.transitions);
    }

private:
    JsonFieldReader& m_f;
    const std::vector<AnimatorParameter>& m_params;
};

// Reads one parameter into `p`, which the caller adds to the controller afterwards. The duplicate
// check therefore sees the earlier parameters and not `p` itself. It compares hashes, so two
// different names with the same hash are refused as well, which keeps lookup by hash unambiguous.
void ReadParameter(JsonFieldReader& f, const AnimatorController& c, AnimatorParameter& p)
{
    f.BeginStruct();
    if (f.Require("name", p.name) && c.FindParameter(AnimatorStringToHash(p.name)) >= 0)
        f.FailAt("name", "a second parameter \"" + p.name + "\"");
    p.nameHash = AnimatorStringToHash(p.name);
    if (!f.Choice("type", p.type)) f.Fail("missing \"type\"");
    // "default" is read into the member that fits the type; the other two defaults keep their
    // initial values. The type must be known first.
    switch (p.type)
    {
    case AnimatorParameterType::Float:
        f("default", p.defaultFloat);
        break;
    case AnimatorParameterType::Int:
        f("default", p.defaultInt);
        break;
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
        f("default", p.defaultBool);
        break;
    }
    f.EndStruct();
}

// Loads the asset as the game would and passes on the error text as the single entry; an empty
// list means that it loaded.
std::vector<std::string> ValidateControllerFile(const std::string& path)
{
    std::string error;
    if (!AnimatorController::LoadAsset(path, error)) return {error};
    return {};
}

std::vector<std::string> ValidateClipFile(const std::string& path)
{
    std::string error;
    if (!AnimationClip::LoadAsset(path, error)) return {error};
    return {};
}

// The variable exists so that the lambda runs during static initialisation. RegisterValidator must
// therefore cope with calls made before other files' globals are set up, as their order across
// source files is not fixed.
const bool s_validators = []
{
    Assets::RegisterValidator("animation/controllers/", ValidateControllerFile);
    Assets::RegisterValidator("animation/clips/", ValidateClipFile);
    return true;
}();
} // namespace

int AnimatorStringToHash(std::string_view name)
{
    // FNV-1a: stable across runs and platforms, so hashes may be kept in data.
    uint32_t h = 2166136261u;
    // The cast matters where char is signed: without it a byte above 127 would be sign-extended
    // and the hash of a non-ASCII name would differ between platforms. The multiplication wraps
    // modulo 2^32, which is part of the algorithm.
    for (const char c : name)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    // The upper half of the range comes out negative: "a" hashes to 0xE40C292C, which is
    // -468965076 as an int. A negative hash is an ordinary value and no sign of failure.
    return static_cast<int>(h);
}

// Lists the single clip, if there is one, then the blend's clips in threshold order; an empty
// state gives an empty list. The pointers do not own the clips and hold only as long as something
// else, such as this state, keeps them alive.
std::vector<const AnimationClip*> AnimatorState::Clips() const
{
    std::vector<const AnimationClip*> out;
    if (clip) out.push_back(clip.get());
    for (const BlendMotion& m : blend)
        out.push_back(m.clip.get());
    return out;
}

// Compares the text exactly, unlike the parameter lookup, and returns the first match.
int AnimatorLayer::FindState(std::string_view stateName) const
{
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindParameter(int nameHash) const
{
    for (size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i].nameHash == nameHash) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const
{
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

// The path also serves as the source name, so it appears as the controller's name unless the JSON
// gives another.
std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const std::string& path, std::string& error)
{
    nlohmann::json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    return FromJson(j, path, error);
}

std::shared_ptr<AnimatorController>
AnimatorController::FromJson(const nlohmann::json& j, const std::string& sourceName, std::string& error)
{
    auto c = std::make_shared<AnimatorController>();
    c->m_name = sourceName;
    // ReadJsonFields runs this function with a reader on the root object. It fills `c` directly,
    // and errors do not stop it, apart from missing layers, where nothing is left to read.
    const auto fields = [&](JsonFieldReader& f)
    {
        f("name", c->m_name);
        if (f.BeginField("parameters"))
        {
            const size_t n = f.BeginArray(0);
            for (size_t i = 0; i < n; ++i)
            {
                AnimatorParameter p;
                f.BeginElement(i);
                ReadParameter(f, *c, p);
                f.EndElement();
                c->m_parameters.push_back(std::move(p));
            }
            f.EndArray();
            f.EndField();
        }
        if (!f.BeginField("layers"))
        {
            f.Fail("missing \"layers\"");
            return;
        }
        const size_t n = f.BeginArray(0);
        if (n == 0 && f.Current().is_array()) f.Fail("a controller needs at least one layer");
        // Created once the parameters are complete, as it resolves names to positions in that
        // list.
        ControllerReader cr(f, c->m_parameters);
        for (size_t li = 0; li < n; ++li)
        {
            f.BeginElement(li);
            f.BeginStruct();
            AnimatorLayer layer;
            // The layer joins the controller at the end of this loop, so FindLayer sees the
            // earlier ones only and the second of two equal names is reported.
            if (f.Require("name", layer.name) && c->FindLayer(layer.name) >= 0)
                f.FailAt("name", "a second layer \"" + layer.name + "\"");
            float weight = 1.0f;
            f("weight", weight);
            // The first layer weighs 1 whatever the file says, so 0.3 there is ignored; on a later
            // layer 1.5 becomes 1 and 0.3 stays.
            layer.defaultWeight = li == 0 ? 1.0f : std::clamp(weight, 0.0f, 1.0f);
            f("mask", layer.mask);
            if (!f.BeginField("states"))
                f.Fail("missing \"states\"");
            else
            {
                // Names first, so that transitions may point at any state of the layer.
                const nlohmann::json& states = f.Current();
                // Every array element gets an entry, even one that is malformed or has no name, so
                // that layer.states[si] below matches element si. Such entries are reported in the
                // second pass.
                for (size_t si = 0; states.is_array() && si < states.size(); ++si)
                {
                    AnimatorState s;
                    if (states[si].is_object() && states[si].contains("name") &&
                        states[si]["name"].is_string())
                        s.name = states[si]["name"].get<std::string>();
                    s.nameHash = AnimatorStringToHash(s.name);
                    // The layer name must be read before this: state "Idle" in layer "Base" is
                    // hashed as "Base.Idle".
                    s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
                    layer.states.push_back(std::move(s));
                }
                const size_t count = f.BeginArray(0);
                if (count == 0 && states.is_array()) f.Fail("a layer needs at least one state");
                for (size_t si = 0; si < count; ++si)
                {
                    f.BeginElement(si);
                    f.BeginStruct();
                    // The reference stays valid because the state list no longer grows in this
                    // pass.
                    AnimatorState& s = layer.states[si];
                    std::string name;
                    if (f.Require("name", name))
                    {
                        if (name.empty()) f.FailAt("name", "empty state name");
                        // Looks at earlier states only, so a pair of equal names is reported once,
                        // at the later one.
                        for (size_t k = 0; k < si; ++k)
                            if (layer.states[k].name == name)
                                f.FailAt("name", "a second state \"" + name + "\"");
                    }
                    cr.State(layer, s);
                    f.EndStruct();
                    f.EndElement();
                }
                f.EndArray();
                f.EndField();
            }
            // Without this field the default stays at index 0, the first state listed.
            std::string defaultState;
            if (f.Read("defaultState", defaultState))
            {
                layer.defaultState = layer.FindState(defaultState);
                if (layer.defaultState < 0)
                    f.FailAt("defaultState", "no state named \"" + defaultState + "\"");
            }
            cr.Transitions("anyState", layer, true, layer.anyStateTransitions);
            f.EndStruct();
            f.EndElement();
            c->m_layers.push_back(std::move(layer));
        }
        f.EndArray();
        f.EndField();
    };
    // On failure `c` is released here, so callers get either a fully read controller or nullptr
    // with `error` set.
    if (!ReadJsonFields(j, sourceName, "an animator controller", fields, error)) return nullptr;
    return c;
}
} // namespace Engine
