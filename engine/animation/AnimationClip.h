// Animation clips: key-framed local position, rotation and scale of named children, plus named
// events, defined in JSON under assets/animation/clips/ (format in assets/animation/README.md).
// Clips are shared assets; the Animator binds their tracks to its own children.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class JsonFieldReader;

// A named moment in a clip, delivered to behaviours on the Animator's object that implement
// AnimationEventReceiver.
struct AnimationEvent
{
    float time = 0.0f; // [s] from the clip start
    std::string name;
    std::string stringParameter;
    float floatParameter = 0.0f;
    int intParameter = 0;
};

enum class KeyInterpolation
{
    Linear, // straight line (rotations: shortest-arc slerp)
    Smooth, // eases in and out of every key (zero slope at keys)
    Step    // holds each key until the next one
};
TOLLBROOK_ENUM(KeyInterpolation, {"Linear", 0}, {"Smooth", 1}, {"Step", 2})

struct Vec3Key
{
    float time = 0.0f; // [s]
    Vec3 value{0.0f};
};

struct QuatKey
{
    float time = 0.0f; // [s]
    Quat value{1.0f, 0.0f, 0.0f, 0.0f};
};

// Keys of one child, addressed by its path below the Animator's object ("" = the object itself).
struct AnimationTrack
{
    std::string path;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::vector<Vec3Key> position; // local position [m]; empty = not animated
    std::vector<QuatKey> rotation; // local rotation
    std::vector<Vec3Key> scale;    // local scale

    Vec3 SamplePosition(float time) const;
    Quat SampleRotation(float time) const;
    Vec3 SampleScale(float time) const;
};

class AnimationClip
{
public:
    // Reads a clip from the assets folder; errors name the file and the JSON path.
    static std::shared_ptr<AnimationClip> LoadAsset(const std::string& path, std::string& error);
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& j, const std::string& sourceName,
                                                   std::string& error);
    // A clip from the reader's current object (a clip written in place in another asset, or a
    // file's root); problems go to the reader with their paths. nullptr when there were any.
    // `name` is the clip's name unless the data gives one.
    static std::shared_ptr<AnimationClip> ReadFields(JsonFieldReader& f, const std::string& name);

    const std::string& Name() const { return m_name; }
    // [s] the "length" in data, else the time of the last key or event.
    float Length() const { return m_length; }
    // Whether states playing this clip loop unless they say otherwise.
    bool IsLooping() const { return m_loop; }
    const std::vector<AnimationTrack>& Tracks() const { return m_tracks; }
    // Sorted by time.
    const std::vector<AnimationEvent>& Events() const { return m_events; }

private:
    std::string m_name;
    float m_length = 0.0f;
    bool m_loop = false;
    std::vector<AnimationTrack> m_tracks;
    std::vector<AnimationEvent> m_events;
};
} // namespace Engine
