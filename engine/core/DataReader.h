// Reading data assets from JSON (the animation clips and controllers, the sound descriptions):
// typed look-ups that fail with the file and the JSON path
// ("animation/clips/walk.json: $.tracks[2].rotation[1]: expected [time, value]").
// The failure is an exception caught at the asset loader's boundary and turned into an error.
#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

#include <span>
#include <stdexcept>
#include <string>

namespace Engine::AssetData
{
// A type of its own, so that a loader can catch bad data without taking other runtime errors for
// it.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Checks JSON values and returns them typed. The caller passes the JSON path in where, and nested
// look-ups append to it, so the message points at the innermost value. The file name is the only
// state, so one Reader serves a whole file.
class Reader
{
public:
    Reader(std::string file) : m_file(std::move(file)) {}

    // noreturn lets the checks below go straight on to use the value, and lets Choice end without
    // a return.
    [[noreturn]] void Fail(const std::string& where, const std::string& what) const
    {
        throw Failure(m_file + ": " + where + ": " + what);
    }

    // Returns the reference it was given, so the check can wrap an expression without a copy; the
    // JSON must outlive the result.
    const nlohmann::json& Object(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_object()) Fail(where, "expected an object");
        return j;
    }
    const nlohmann::json& Array(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_array()) Fail(where, "expected a list");
        return j;
    }
    float Number(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_number()) Fail(where, "expected a number, got " + j.dump());
        const double v = j.get<double>();
        // Tested as a double, before narrowing: 1e39 is finite here but doesn't fit a float, whose
        // largest value is about 3.4e38.
        if (!std::isfinite(v) || std::fabs(v) > 3.0e38) Fail(where, "number out of range");
        return static_cast<float>(v);
    }
    int Integer(const nlohmann::json& j, const std::string& where) const
    {
        // The test is on the stored type, so 3.0 is refused although its value is whole.
        if (!j.is_number_integer()) Fail(where, "expected a whole number, got " + j.dump());
        const int64_t v = j.get<int64_t>();
        // Unsigned values are compared as unsigned: 18446744073709551615 read as int64_t would
        // turn into -1 and pass the signed range test.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > INT32_MAX : (v < INT32_MIN || v > INT32_MAX))
            Fail(where, "number out of range");
        return static_cast<int>(v);
    }
    bool Bool(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_boolean()) Fail(where, "expected true or false, got " + j.dump());
        return j.get<bool>();
    }
    std::string String(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_string()) Fail(where, "expected a string, got " + j.dump());
        return j.get<std::string>();
    }
    Vec3 Vector3(const nlohmann::json& j, const std::string& where) const
    {
        if (!j.is_array() || j.size() != 3) Fail(where, "expected [x, y, z], got " + j.dump());
        return {Number(j[0], where + "[0]"), Number(j[1], where + "[1]"), Number(j[2], where + "[2]")};
    }
    // Euler degrees [x, y, z] (applied Z, X, Y) or {"quat": [x, y, z, w]}.
    Quat Rotation(const nlohmann::json& j, const std::string& where) const
    {
        if (j.is_object() && j.contains("quat"))
        {
            const auto& q = j["quat"];
            if (!q.is_array() || q.size() != 4)
                Fail(where + ".quat", "expected [x, y, z, w], got " + q.dump());
            // The file puts w last, the constructor takes it first.
            Quat r(Number(q[3], where + ".quat[3]"), Number(q[0], where + ".quat[0]"),
                   Number(q[1], where + ".quat[1]"), Number(q[2], where + ".quat[2]"));
            // A length near zero has no direction to normalise. Other lengths are accepted: [0, 0,
            // 0, 2] becomes the identity rotation.
            if (glm::length(r) < 1e-6f) Fail(where + ".quat", "zero quaternion");
            return glm::normalize(r);
        }
        // An object without "quat" also ends up here and fails with the [x, y, z] message.
        return Math::Euler(Vector3(j, where));
    }

    // Optional members: the default when absent, else the typed value.
    float Number(const nlohmann::json& obj, const char* key, const std::string& where, float def) const
    {
        // The default is for an absent key only; a null or a value of the wrong type fails.
        // contains is also false when obj is not an object, so call Object first if that should be
        // an error.
        return obj.contains(key) ? Number(obj[key], where + "." + key) : def;
    }
    int Integer(const nlohmann::json& obj, const char* key, const std::string& where, int def) const
    {
        return obj.contains(key) ? Integer(obj[key], where + "." + key) : def;
    }
    bool Bool(const nlohmann::json& obj, const char* key, const std::string& where, bool def) const
    {
        return obj.contains(key) ? Bool(obj[key], where + "." + key) : def;
    }
    std::string String(const nlohmann::json& obj, const char* key, const std::string& where,
                       const std::string& def) const
    {
        return obj.contains(key) ? String(obj[key], where + "." + key) : def;
    }
    std::string RequiredString(const nlohmann::json& obj, const char* key, const std::string& where) const
    {
        // Tested first because operator[] on a const object requires the key to exist.
        if (!obj.contains(key)) Fail(where, std::string("missing \"") + key + "\"");
        return String(obj[key], where + "." + key);
    }

    // One of `names`; returns its index.
    int Choice(const nlohmann::json& j, const std::string& where, std::span<const char* const> names) const
    {
        // The match is exact, including case. The index follows the order of names, so a caller
        // that casts it to an enum must keep both in step: with "loop" and "once", "once" gives 1.
        const std::string s = String(j, where);
        for (size_t i = 0; i < names.size(); ++i)
            if (s == names[i]) return static_cast<int>(i);
        std::string list;
        for (const char* n : names)
            list += (list.empty() ? "" : ", ") + std::string(n);
        Fail(where, "unknown value \"" + s + "\" (expected one of: " + list + ")");
    }

    // Keys of an object that the format does not know.
    void OnlyKeys(const nlohmann::json& obj, const std::string& where,
                  std::initializer_list<const char*> keys) const
    {
        // Fails at the first unknown key, so one misspelt name is reported at a time. obj must be
        // an object, as key() has no meaning for other iterators.
        for (auto it = obj.begin(); it != obj.end(); ++it)
        {
            bool known = false;
            for (const char* k : keys)
                known |= it.key() == k;
            if (!known) Fail(where, "unknown key \"" + it.key() + "\"");
        }
    }

    const std::string& File() const { return m_file; }

private:
    std::string m_file;
};

// Builds the path of a list item for where: "$.tracks" and 2 give "$.tracks[2]".
inline std::string Index(const std::string& where, size_t i)
{
    return where + "[" + std::to_string(i) + "]";
}
} // namespace Engine::AssetData
