/*
 * Loads animation clips from JSON and samples their key-framed tracks at a given time. Loading
 * runs from the file or a JSON value down to the tracks, keys and events, and collects problems in
 * a shared JsonFieldReader instead of stopping at the first; a clip with any problem is discarded
 * at the end. Sampling relies on what loading checked: key times increase strictly, and
 * neighbouring rotations lie on the same hemisphere. A channel without keys is not animated and
 * must not be sampled.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
// Index of the key at or before `time` and the blend [0, 1] towards the next one.
template <class Key>
void Locate(const std::vector<Key>& keys, float time, KeyInterpolation mode, size_t& i, float& t)
{
    // The list must not be empty. Times outside the keys are clamped to the first or last one with
    // t = 0, which tells callers not to touch keys[i + 1]; after the last key that would be out of
    // range.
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
    // upper_bound finds the first key later than time, so the one before it starts the interval.
    // With keys at 0, 1 and 3 and time 1.5 it finds index 2, giving i = 1 and t = 0.5 / 2 = 0.25;
    // Smooth turns that into 0.0625 * 2.5 = 0.15625.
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
    // Must come before the mix: at the last key there is no keys[i + 1].
    if (t <= 0.0f) return keys[i].value;
    return glm::mix(keys[i].value, keys[i + 1].value, t);
}

// Keys [time, value] of one channel, in increasing time; `form` names the key in messages.
template <class Key>
void ReadKeys(JsonFieldReader& f, const char* channel, const char* form, std::vector<Key>& keys)
{
    if (!f.BeginField(channel)) return;
    const size_t n = f.BeginArray(0);
    for (size_t k = 0; k < n; ++k)
    {
        f.BeginElement(k);
        Key key;
        // The single & is deliberate in effect: both elements are read even if the first fails, so
        // one pass reports the errors of both.
        if (!f.Current().is_array() || f.Current().size() != 2)
            f.Fail(form);
        else if (f.Element(0, key.time) & f.Element(1, key.value))
        {
            if (key.time < 0.0f) f.Fail("key time is negative");
            // Equal times are refused as well, since Locate searches by time and divides by the
            // gap between two keys.
            if (!keys.empty() && key.time <= keys.back().time) f.Fail("key times must increase");
        }
        keys.push_back(key);
        f.EndElement();
    }
    f.EndArray();
    f.EndField();
}

void ReadTrack(JsonFieldReader& f, const std::vector<AnimationTrack>& earlier, AnimationTrack& track)
{
    f.BeginStruct();
    // The current track is not yet in earlier, so it is never compared with itself.
    if (f.Require("path", track.path))
        for (const AnimationTrack& other : earlier)
            if (other.path == track.path) f.FailAt("path", "a second track for \"" + track.path + "\"");
    f.Choice("interpolation", track.interpolation);
    ReadKeys(f, "position", "expected [time, [x, y, z]]", track.position);
    ReadKeys(f, "rotation", "expected [time, [x, y, z]] (Euler degrees)", track.rotation);
    ReadKeys(f, "scale", "expected [time, [x, y, z]]", track.scale);
    // Neighbouring keys on the same hemisphere, so that slerp takes the short way between them.
    for (size_t k = 1; k < track.rotation.size(); ++k)
        if (glm::dot(track.rotation[k - 1].value, track.rotation[k].value) < 0.0f)
            track.rotation[k].value = -track.rotation[k].value;
    // Keys that failed to read are still in their lists, so this reports only a track whose
    // channels are all missing or empty.
    if (track.position.empty() && track.rotation.empty() && track.scale.empty())
        f.Fail("a track needs position, rotation or scale keys");
    f.EndStruct();
}

void ReadEvent(JsonFieldReader& f, AnimationEvent& e)
{
    f.BeginStruct();
    if (f.Require("time", e.time) && e.time < 0.0f) f.FailAt("time", "event time is negative");
    if (f.Require("name", e.name) && e.name.empty()) f.FailAt("name", "empty event name");
    f("string", e.stringParameter);
    f("float", e.floatParameter);
    f("int", e.intParameter);
    f.EndStruct();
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
    // Normalising keeps rounding in slerp from leaving a quaternion that is not of unit length.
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
    std::shared_ptr<AnimationClip> clip;
    // The lambda hands the clip out through the captured pointer; it is returned only if the whole
    // read succeeded.
    if (!ReadJsonFields(
            j, sourceName, "an animation clip", [&](JsonFieldReader& f) { clip = ReadFields(f, sourceName); },
            error))
        return nullptr;
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::ReadFields(JsonFieldReader& f, const std::string& name)
{
    // The reader may already hold errors from an enclosing asset, so only those added from here on
    // decide whether this clip is valid.
    const size_t before = f.ErrorCount();
    auto clip = std::make_shared<AnimationClip>();
    clip->m_name = name;
    f("name", clip->m_name);
    f("loop", clip->m_loop);
    float lastTime = 0.0f;
    if (f.BeginField("tracks"))
    {
        const size_t n = f.BeginArray(0);
        for (size_t i = 0; i < n; ++i)
        {
            AnimationTrack track;
            f.BeginElement(i);
            ReadTrack(f, clip->m_tracks, track);
            f.EndElement();
            for (const auto* keys : {&track.position, &track.scale})
                if (!keys->empty()) lastTime = std::max(lastTime, keys->back().time);
            // The last times are taken before the track is moved into the clip, because its key
            // lists must not be relied on afterwards.
            if (!track.rotation.empty()) lastTime = std::max(lastTime, track.rotation.back().time);
            clip->m_tracks.push_back(std::move(track));
        }
        f.EndArray();
        f.EndField();
    }
    if (f.BeginField("events"))
    {
        const size_t n = f.BeginArray(0);
        for (size_t i = 0; i < n; ++i)
        {
            AnimationEvent e;
            f.BeginElement(i);
            ReadEvent(f, e);
            f.EndElement();
            lastTime = std::max(lastTime, e.time);
            clip->m_events.push_back(std::move(e));
        }
        f.EndArray();
        f.EndField();
        // Events may be written in any order, unlike keys. The stable sort keeps events with equal
        // times in the order of the data.
        std::stable_sort(clip->m_events.begin(), clip->m_events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    }
    // Keys ending at 1.0 and an event at 1.5 give a length of 1.5, which stands unless the data
    // has its own "length".
    clip->m_length = lastTime;
    if (f.Read("length", clip->m_length))
    {
        // Written as a negation so that NaN fails too. The 1e-5 below allows for rounding: a
        // length of 1.0 accepts a last key at 1.000005 but not one at 1.01.
        if (!(clip->m_length > 0.0f) || !std::isfinite(clip->m_length))
            f.FailAt("length", "length must be a positive number of seconds");
        else if (clip->m_length + 1e-5f < lastTime)
            f.FailAt("length", "keys or events lie after the end of the clip");
    }
    return f.ErrorCount() == before ? clip : nullptr;
}
} // namespace Engine
