#include "engine/animation/AnimatorController.h"

#include "engine/core/Assets.h"
#include "engine/core/DataReader.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
constexpr const char* PARAMETER_TYPES[] = {"Float", "Int", "Bool", "Trigger"};
constexpr const char* CONDITION_MODES[] = {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"};

using AssetData::Index;
using AssetData::Reader;

// A clip path under assets/, or a clip written out in place (small controllers, tests).
std::shared_ptr<AnimationClip> ReadClip(const Reader& r, const nlohmann::json& j, const std::string& where)
{
    if (j.is_object())
    {
        std::string error;
        auto clip = AnimationClip::FromJson(j, r.File() + ": " + where, error);
        if (!clip) throw AssetData::Failure(error);
        return clip;
    }
    const std::string path = r.String(j, where);
    AssetRef<AnimationClip> ref;
    std::string error;
    if (!ref.Load(path, error)) r.Fail(where, "can't load clip " + path + " (" + error + ")");
    return ref.Shared();
}

class ControllerReader
{
public:
    ControllerReader(const Reader& r, std::vector<AnimatorParameter>& params) : m_r(r), m_params(params) {}

    int Parameter(const nlohmann::json& j, const std::string& where) const
    {
        const std::string name = m_r.String(j, where);
        const int hash = AnimatorStringToHash(name);
        for (size_t i = 0; i < m_params.size(); ++i)
            if (m_params[i].nameHash == hash) return static_cast<int>(i);
        m_r.Fail(where, "no parameter named \"" + name + "\"");
    }

    AnimatorCondition Condition(const nlohmann::json& j, const std::string& where) const
    {
        m_r.Object(j, where);
        m_r.OnlyKeys(j, where, {"parameter", "mode", "threshold"});
        if (!j.contains("parameter")) m_r.Fail(where, "missing \"parameter\"");
        AnimatorCondition c;
        c.parameter = Parameter(j["parameter"], where + ".parameter");
        const AnimatorParameterType type = m_params[static_cast<size_t>(c.parameter)].type;
        const bool isFlag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        c.mode =
            j.contains("mode")
                ? static_cast<AnimatorConditionMode>(m_r.Choice(j["mode"], where + ".mode", CONDITION_MODES))
                : AnimatorConditionMode::If;
        c.threshold = m_r.Number(j, "threshold", where, 0.0f);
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
            m_r.Fail(where + ".mode", std::string("mode ") + CONDITION_MODES[static_cast<int>(c.mode)] +
                                          " does not apply to a " + PARAMETER_TYPES[static_cast<int>(type)] +
                                          " parameter");
        return c;
    }

    AnimatorTransition Transition(const nlohmann::json& j, const std::string& where,
                                  const AnimatorLayer& layer, bool anyState) const
    {
        m_r.Object(j, where);
        m_r.OnlyKeys(
            j, where,
            {"to", "conditions", "hasExitTime", "exitTime", "duration", "offset", "canTransitionToSelf"});
        AnimatorTransition t;
        const std::string to = m_r.RequiredString(j, "to", where);
        t.to = layer.FindState(to);
        if (t.to < 0)
            m_r.Fail(where + ".to", "no state named \"" + to + "\" in layer \"" + layer.name + "\"");
        if (j.contains("conditions"))
        {
            const auto& list = m_r.Array(j["conditions"], where + ".conditions");
            for (size_t i = 0; i < list.size(); ++i)
                t.conditions.push_back(Condition(list[i], Index(where + ".conditions", i)));
        }
        t.exitTime = m_r.Number(j, "exitTime", where, 1.0f);
        t.hasExitTime = m_r.Bool(j, "hasExitTime", where, j.contains("exitTime"));
        t.duration = m_r.Number(j, "duration", where, 0.0f);
        t.offset = m_r.Number(j, "offset", where, 0.0f);
        t.canTransitionToSelf = m_r.Bool(j, "canTransitionToSelf", where, false);
        if (t.duration < 0.0f || !std::isfinite(t.duration))
            m_r.Fail(where + ".duration", "must not be negative");
        if (t.exitTime < 0.0f) m_r.Fail(where + ".exitTime", "must not be negative");
        if (t.offset < 0.0f) m_r.Fail(where + ".offset", "must not be negative");
        if (anyState && t.hasExitTime) m_r.Fail(where, "any-state transitions have no exit time");
        if (t.conditions.empty() && !t.hasExitTime)
            m_r.Fail(where, "a transition without conditions needs an exit time (else it fires every frame)");
        return t;
    }

private:
    const Reader& m_r;
    std::vector<AnimatorParameter>& m_params;
};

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
    for (const char c : name)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

std::vector<const AnimationClip*> AnimatorState::Clips() const
{
    std::vector<const AnimationClip*> out;
    if (clip) out.push_back(clip.get());
    for (const BlendMotion& m : blend)
        out.push_back(m.clip.get());
    return out;
}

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

std::shared_ptr<AnimatorController> AnimatorController::LoadAsset(const std::string& path, std::string& error)
{
    nlohmann::json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    return FromJson(j, path, error);
}

std::shared_ptr<AnimatorController>
AnimatorController::FromJson(const nlohmann::json& j, const std::string& sourceName, std::string& error)
{
    const Reader r(sourceName);
    auto c = std::make_shared<AnimatorController>();
    try
    {
        r.Object(j, "$");
        r.OnlyKeys(j, "$", {"name", "parameters", "layers"});
        c->m_name = r.String(j, "name", "$", sourceName);

        if (j.contains("parameters"))
        {
            const auto& list = r.Array(j["parameters"], "$.parameters");
            for (size_t i = 0; i < list.size(); ++i)
            {
                const std::string at = Index("$.parameters", i);
                const auto& pj = r.Object(list[i], at);
                r.OnlyKeys(pj, at, {"name", "type", "default"});
                AnimatorParameter p;
                p.name = r.RequiredString(pj, "name", at);
                p.nameHash = AnimatorStringToHash(p.name);
                if (c->FindParameter(p.nameHash) >= 0)
                    r.Fail(at + ".name", "a second parameter \"" + p.name + "\"");
                if (!pj.contains("type")) r.Fail(at, "missing \"type\"");
                p.type =
                    static_cast<AnimatorParameterType>(r.Choice(pj["type"], at + ".type", PARAMETER_TYPES));
                if (pj.contains("default"))
                {
                    const std::string dat = at + ".default";
                    switch (p.type)
                    {
                    case AnimatorParameterType::Float:
                        p.defaultFloat = r.Number(pj["default"], dat);
                        break;
                    case AnimatorParameterType::Int:
                        p.defaultInt = r.Integer(pj["default"], dat);
                        break;
                    case AnimatorParameterType::Bool:
                    case AnimatorParameterType::Trigger:
                        p.defaultBool = r.Bool(pj["default"], dat);
                        break;
                    }
                }
                c->m_parameters.push_back(std::move(p));
            }
        }

        if (!j.contains("layers")) r.Fail("$", "missing \"layers\"");
        const auto& layers = r.Array(j["layers"], "$.layers");
        if (layers.empty()) r.Fail("$.layers", "a controller needs at least one layer");
        const ControllerReader cr(r, c->m_parameters);
        for (size_t li = 0; li < layers.size(); ++li)
        {
            const std::string at = Index("$.layers", li);
            const auto& lj = r.Object(layers[li], at);
            r.OnlyKeys(lj, at, {"name", "weight", "mask", "defaultState", "states", "anyState"});
            AnimatorLayer layer;
            layer.name = r.RequiredString(lj, "name", at);
            if (c->FindLayer(layer.name) >= 0) r.Fail(at + ".name", "a second layer \"" + layer.name + "\"");
            layer.defaultWeight = li == 0 ? 1.0f : std::clamp(r.Number(lj, "weight", at, 1.0f), 0.0f, 1.0f);
            if (lj.contains("mask"))
            {
                const auto& mask = r.Array(lj["mask"], at + ".mask");
                for (size_t m = 0; m < mask.size(); ++m)
                    layer.mask.push_back(r.String(mask[m], Index(at + ".mask", m)));
            }
            if (!lj.contains("states")) r.Fail(at, "missing \"states\"");
            const auto& states = r.Array(lj["states"], at + ".states");
            if (states.empty()) r.Fail(at + ".states", "a layer needs at least one state");

            // Names first, so that transitions may point at any state of the layer.
            for (size_t si = 0; si < states.size(); ++si)
            {
                const std::string sat = Index(at + ".states", si);
                const auto& sj = r.Object(states[si], sat);
                AnimatorState s;
                s.name = r.RequiredString(sj, "name", sat);
                if (s.name.empty()) r.Fail(sat + ".name", "empty state name");
                if (layer.FindState(s.name) >= 0) r.Fail(sat + ".name", "a second state \"" + s.name + "\"");
                s.nameHash = AnimatorStringToHash(s.name);
                s.fullPathHash = AnimatorStringToHash(layer.name + "." + s.name);
                layer.states.push_back(std::move(s));
            }
            for (size_t si = 0; si < states.size(); ++si)
            {
                const std::string sat = Index(at + ".states", si);
                const auto& sj = states[si];
                r.OnlyKeys(
                    sj, sat,
                    {"name", "tag", "clip", "blend", "speed", "speedParameter", "loop", "transitions"});
                AnimatorState& s = layer.states[si];
                s.tag = r.String(sj, "tag", sat, "");
                s.tagHash = AnimatorStringToHash(s.tag);
                if (sj.contains("clip") && sj.contains("blend"))
                    r.Fail(sat, "a state has a clip or a blend, not both");
                if (sj.contains("clip")) s.clip = ReadClip(r, sj["clip"], sat + ".clip");
                if (sj.contains("blend"))
                {
                    const std::string bat = sat + ".blend";
                    const auto& bj = r.Object(sj["blend"], bat);
                    r.OnlyKeys(bj, bat, {"parameter", "motions"});
                    if (!bj.contains("parameter")) r.Fail(bat, "missing \"parameter\"");
                    s.blendParameter = cr.Parameter(bj["parameter"], bat + ".parameter");
                    if (c->m_parameters[static_cast<size_t>(s.blendParameter)].type !=
                        AnimatorParameterType::Float)
                        r.Fail(bat + ".parameter", "a blend needs a Float parameter");
                    if (!bj.contains("motions")) r.Fail(bat, "missing \"motions\"");
                    const auto& motions = r.Array(bj["motions"], bat + ".motions");
                    if (motions.empty()) r.Fail(bat + ".motions", "a blend needs at least one motion");
                    for (size_t mi = 0; mi < motions.size(); ++mi)
                    {
                        const std::string mat = Index(bat + ".motions", mi);
                        const auto& mj = r.Object(motions[mi], mat);
                        r.OnlyKeys(mj, mat, {"threshold", "clip"});
                        if (!mj.contains("threshold") || !mj.contains("clip"))
                            r.Fail(mat, "needs \"threshold\" and \"clip\"");
                        BlendMotion m{r.Number(mj["threshold"], mat + ".threshold"),
                                      ReadClip(r, mj["clip"], mat + ".clip")};
                        if (!s.blend.empty() && m.threshold <= s.blend.back().threshold)
                            r.Fail(mat + ".threshold", "thresholds must increase");
                        s.blend.push_back(std::move(m));
                    }
                }
                s.speed = r.Number(sj, "speed", sat, 1.0f);
                if (!std::isfinite(s.speed)) r.Fail(sat + ".speed", "not a number");
                if (sj.contains("speedParameter"))
                {
                    s.speedParameter = cr.Parameter(sj["speedParameter"], sat + ".speedParameter");
                    if (c->m_parameters[static_cast<size_t>(s.speedParameter)].type !=
                        AnimatorParameterType::Float)
                        r.Fail(sat + ".speedParameter", "a speed multiplier needs a Float parameter");
                }
                bool clipLoops = s.clip ? s.clip->IsLooping() : false;
                for (const BlendMotion& m : s.blend)
                    clipLoops |= m.clip->IsLooping();
                s.loop = r.Bool(sj, "loop", sat, clipLoops);
                if (sj.contains("transitions"))
                {
                    const auto& list = r.Array(sj["transitions"], sat + ".transitions");
                    for (size_t ti = 0; ti < list.size(); ++ti)
                        s.transitions.push_back(
                            cr.Transition(list[ti], Index(sat + ".transitions", ti), layer, false));
                }
            }
            if (lj.contains("defaultState"))
            {
                const std::string name = r.String(lj["defaultState"], at + ".defaultState");
                layer.defaultState = layer.FindState(name);
                if (layer.defaultState < 0) r.Fail(at + ".defaultState", "no state named \"" + name + "\"");
            }
            if (lj.contains("anyState"))
            {
                const auto& list = r.Array(lj["anyState"], at + ".anyState");
                for (size_t ti = 0; ti < list.size(); ++ti)
                    layer.anyStateTransitions.push_back(
                        cr.Transition(list[ti], Index(at + ".anyState", ti), layer, true));
            }
            c->m_layers.push_back(std::move(layer));
        }
    }
    catch (const AssetData::Failure& f)
    {
        error = f.what();
        return nullptr;
    }
    return c;
}
} // namespace Engine
