#include "engine/animation/AnimationClip.h"

#include "engine/core/Assets.h"
#include "engine/core/DataReader.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
constexpr const char* INTERPOLATION_NAMES[] = {"Linear", "Smooth", "Step"};

// Index of the key at or before `time` and the blend [0, 1] towards the next one.
template <class Key>
void Locate(const std::vector<Key>& keys, float time, KeyInterpolation mode, size_t& i, float& t)
{
    if (time <= keys.front().time)
    {
        i = 0;
        t = 0.0f;
        return;
    }
    if (time >= keys.back().time)
    {
        i = keys.size() - 1;
        t = 0.0f;
        return;
    }
    const auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](float v, const Key& k) { return v < k.time; });
    i = static_cast<size_t>(it - keys.begin()) - 1;
    const float span = keys[i + 1].time - keys[i].time;
    t = span > 0.0f ? (time - keys[i].time) / span : 0.0f;
    if (mode == KeyInterpolation::Smooth)
        t = t * t * (3.0f - 2.0f * t);
    else if (mode == KeyInterpolation::Step)
        t = 0.0f;
}

Vec3 SampleVec3(const std::vector<Vec3Key>& keys, float time, KeyInterpolation mode)
{
    size_t i;
    float t;
    Locate(keys, time, mode, i, t);
    if (t <= 0.0f) return keys[i].value;
    return glm::mix(keys[i].value, keys[i + 1].value, t);
}

std::vector<Vec3Key> ReadVec3Keys(const AssetData::Reader& r, const nlohmann::json& list,
                                  const std::string& where)
{
    std::vector<Vec3Key> keys;
    for (size_t k = 0; k < r.Array(list, where).size(); ++k)
    {
        const std::string at = AssetData::Index(where, k);
        const auto& key = list[k];
        if (!key.is_array() || key.size() != 2) r.Fail(at, "expected [time, [x, y, z]]");
        keys.push_back({r.Number(key[0], at + "[0]"), r.Vector3(key[1], at + "[1]")});
    }
    return keys;
}

std::vector<QuatKey> ReadQuatKeys(const AssetData::Reader& r, const nlohmann::json& list,
                                  const std::string& where)
{
    std::vector<QuatKey> keys;
    for (size_t k = 0; k < r.Array(list, where).size(); ++k)
    {
        const std::string at = AssetData::Index(where, k);
        const auto& key = list[k];
        if (!key.is_array() || key.size() != 2) r.Fail(at, "expected [time, [x, y, z]] (Euler degrees)");
        keys.push_back({r.Number(key[0], at + "[0]"), r.Rotation(key[1], at + "[1]")});
    }
    // Neighbouring keys on the same hemisphere, so that slerp takes the short way between them.
    for (size_t k = 1; k < keys.size(); ++k)
        if (glm::dot(keys[k - 1].value, keys[k].value) < 0.0f) keys[k].value = -keys[k].value;
    return keys;
}

template <class Key>
void CheckTimes(const AssetData::Reader& r, const std::vector<Key>& keys, const std::string& where)
{
    for (size_t k = 0; k < keys.size(); ++k)
    {
        if (keys[k].time < 0.0f) r.Fail(AssetData::Index(where, k), "key time is negative");
        if (k > 0 && keys[k].time <= keys[k - 1].time)
            r.Fail(AssetData::Index(where, k), "key times must increase");
    }
}
} // namespace

Vec3 AnimationTrack::SamplePosition(float time) const
{
    return SampleVec3(position, time, interpolation);
}
Vec3 AnimationTrack::SampleScale(float time) const
{
    return SampleVec3(scale, time, interpolation);
}

Quat AnimationTrack::SampleRotation(float time) const
{
    size_t i;
    float t;
    Locate(rotation, time, interpolation, i, t);
    if (t <= 0.0f) return rotation[i].value;
    return glm::normalize(glm::slerp(rotation[i].value, rotation[i + 1].value, t));
}

std::shared_ptr<AnimationClip> AnimationClip::LoadAsset(const std::string& path, std::string& error)
{
    nlohmann::json j;
    if (!Assets::ReadJson(path, j, error)) return nullptr;
    return FromJson(j, path, error);
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j, const std::string& sourceName,
                                                       std::string& error)
{
    const AssetData::Reader r(sourceName);
    auto clip = std::make_shared<AnimationClip>();
    try
    {
        r.Object(j, "$");
        r.OnlyKeys(j, "$", {"name", "length", "loop", "tracks", "events"});
        clip->m_name = r.String(j, "name", "$", sourceName);
        clip->m_loop = r.Bool(j, "loop", "$", false);
        float lastTime = 0.0f;
        if (j.contains("tracks"))
        {
            const auto& tracks = r.Array(j["tracks"], "$.tracks");
            for (size_t i = 0; i < tracks.size(); ++i)
            {
                const std::string at = AssetData::Index("$.tracks", i);
                const auto& tj = r.Object(tracks[i], at);
                r.OnlyKeys(tj, at, {"path", "interpolation", "position", "rotation", "scale"});
                AnimationTrack track;
                track.path = r.RequiredString(tj, "path", at);
                for (const AnimationTrack& other : clip->m_tracks)
                    if (other.path == track.path)
                        r.Fail(at + ".path", "a second track for \"" + track.path + "\"");
                if (tj.contains("interpolation"))
                    track.interpolation = static_cast<KeyInterpolation>(
                        r.Choice(tj["interpolation"], at + ".interpolation", INTERPOLATION_NAMES));
                if (tj.contains("position"))
                    track.position = ReadVec3Keys(r, tj["position"], at + ".position");
                if (tj.contains("rotation"))
                    track.rotation = ReadQuatKeys(r, tj["rotation"], at + ".rotation");
                if (tj.contains("scale")) track.scale = ReadVec3Keys(r, tj["scale"], at + ".scale");
                CheckTimes(r, track.position, at + ".position");
                CheckTimes(r, track.rotation, at + ".rotation");
                CheckTimes(r, track.scale, at + ".scale");
                if (track.position.empty() && track.rotation.empty() && track.scale.empty())
                    r.Fail(at, "a track needs position, rotation or scale keys");
                if (!track.position.empty()) lastTime = std::max(lastTime, track.position.back().time);
                if (!track.rotation.empty()) lastTime = std::max(lastTime, track.rotation.back().time);
                if (!track.scale.empty()) lastTime = std::max(lastTime, track.scale.back().time);
                clip->m_tracks.push_back(std::move(track));
            }
        }
        if (j.contains("events"))
        {
            const auto& events = r.Array(j["events"], "$.events");
            for (size_t i = 0; i < events.size(); ++i)
            {
                const std::string at = AssetData::Index("$.events", i);
                const auto& ej = r.Object(events[i], at);
                r.OnlyKeys(ej, at, {"time", "name", "string", "float", "int"});
                AnimationEvent e;
                if (!ej.contains("time")) r.Fail(at, "missing \"time\"");
                e.time = r.Number(ej["time"], at + ".time");
                if (e.time < 0.0f) r.Fail(at + ".time", "event time is negative");
                e.name = r.RequiredString(ej, "name", at);
                if (e.name.empty()) r.Fail(at + ".name", "empty event name");
                e.stringParameter = r.String(ej, "string", at, "");
                e.floatParameter = r.Number(ej, "float", at, 0.0f);
                e.intParameter = r.Integer(ej, "int", at, 0);
                lastTime = std::max(lastTime, e.time);
                clip->m_events.push_back(std::move(e));
            }
            std::stable_sort(clip->m_events.begin(), clip->m_events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b)
                             { return a.time < b.time; });
        }
        clip->m_length = lastTime;
        if (j.contains("length"))
        {
            clip->m_length = r.Number(j["length"], "$.length");
            if (!(clip->m_length > 0.0f) || !std::isfinite(clip->m_length))
                r.Fail("$.length", "length must be a positive number of seconds");
            if (clip->m_length + 1e-5f < lastTime)
                r.Fail("$.length", "keys or events lie after the end of the clip");
        }
    }
    catch (const AssetData::Failure& f)
    {
        error = f.what();
        return nullptr;
    }
    return clip;
}
} // namespace Engine
