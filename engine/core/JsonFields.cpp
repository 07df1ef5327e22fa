// Sections:
//   reader: paths and errors, values, colours, layers, curves, gradients, enums, references, assets
//   reader containers: arrays, structs, maps; ReadJsonFields and ReadAssetFields
//   writer: the same field list out to JSON
#include "engine/core/JsonFields.h"

#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace Engine
{
using nlohmann::json;

// ============================================================================ reader
JsonFieldReader::JsonFieldReader(const json& node, std::string file, std::string where, GameObject* scope,
                                 std::vector<std::string>& errors, std::vector<PendingRef>& refs)
    : m_file(std::move(file)), m_scope(scope), m_errors(errors), m_refs(refs)
{
    // The root frame stays at the bottom of the stack for the reader's whole life. Frames point
    // into the caller's JSON without copying it, so the document must outlive the reader.
    m_stack.push_back({&node, std::move(where), {}});
}

void JsonFieldReader::Fail(const std::string& what)
{
    // Records the problem and returns, so reading goes on and one pass can gather several errors.
    m_errors.push_back(m_file + ": " + Path() + ": " + what);
}

namespace
{
// Shared by all readers: when set, it receives range problems and left-out assets in place of the
// log. The vector is not owned and must live until the sink is changed.
std::vector<std::string>* s_rangeSink = nullptr;
std::set<std::string> s_leftOutLogged; // "<file> <asset>" pairs already in the log
} // namespace

std::string DescribeOutOfRange(double value, FieldRange range, double clamped)
{
    return fmt::format("{} is outside {} to {}; clamped to {}", value, range.min, range.max, clamped);
}

// A null sink sends the messages back to the log. Forgetting the logged pairs means an asset left
// out before can be logged once more.
void JsonFieldReader::CollectRangeProblems(std::vector<std::string>* sink)
{
    s_rangeSink = sink;
    s_leftOutLogged.clear();
}

// Kept apart from m_errors, so a clamped number doesn't fail the load. It is called before
// EndField, while Path() still names the field.
void JsonFieldReader::OutOfRange(const std::string& what)
{
    const std::string message = m_file + ": " + Path() + ": " + what;
    if (s_rangeSink)
        s_rangeSink->push_back(message);
    else
        Log::Warning("{0}", message);
}

// For a field of the current node that has no frame of its own on the stack, so its name is added
// to the path by hand.
void JsonFieldReader::FailAt(const std::string& field, const std::string& what)
{
    m_errors.push_back(m_file + ": " + Path() + "." + field + ": " + what);
}

// Checks the root object, whose used names BeginField has gathered; EndStruct does the same for
// nested ones. Call it after the last field has been visited, or fields still to come are reported
// as unknown.
void JsonFieldReader::ReportUnknownFields(const std::set<std::string>& ignored)
{
    const Frame& f = m_stack.front();
    if (!f.node->is_object()) return;
    for (auto& [key, value] : f.node->items())
        if (!f.used.count(key) && !ignored.count(key))
            m_errors.push_back(m_file + ": " + f.path + "." + key + ": unknown field");
}

bool JsonFieldReader::BeginField(const char* name)
{
    const json& cur = Current();
    // A node of the wrong type counts as having no fields. For a struct, BeginStruct has already
    // reported it, so its fields add no further errors.
    if (!cur.is_object()) return false;
    auto it = cur.find(name);
    if (it == cur.end()) return false;
    // Marks the name in the parent's frame, so this must come before the push makes the field's
    // own frame the top one.
    m_stack.back().used.insert(name);
    m_stack.push_back({&*it, Path() + "." + name, {}});
    return true;
}

void JsonFieldReader::EndField()
{
    m_stack.pop_back();
}

void JsonFieldReader::Value(bool& v)
{
    if (Current().is_boolean())
        v = Current().get<bool>();
    else
        Fail("expected true or false");
}

// A whole number that fits I: null, else what is wrong. A number beyond I's range is reported,
// never wrapped.
template <class I> static const char* ReadInteger(const json& j, I& v)
{
    constexpr bool SIGNED = std::is_signed_v<I>;
    const char* notWhole = SIGNED ? "expected a whole number" : "expected a whole number of 0 or more";
    // For int32_t, digits is 31, so top is 2147483648 and the largest value accepted is
    // 2147483647. Powers of two are exact as doubles, which is why the upper bound is exclusive
    // instead of being max itself.
    const double top = std::ldexp(1.0, std::numeric_limits<I>::digits); // max + 1
    const double bottom = SIGNED ? -top : 0.0;
    if (j.is_number_unsigned())
    {
        if (static_cast<double>(j.get<uint64_t>()) >= top) return "number out of range";
        v = static_cast<I>(j.get<uint64_t>());
        return nullptr;
    }
    // The parser stores numbers of 0 or more as unsigned, so parsed text gets here with negative
    // ones; JSON built in code may also hold positive signed numbers.
    if (j.is_number_integer())
    {
        const int64_t i = j.get<int64_t>();
        if (!SIGNED && i < 0) return notWhole;
        if (static_cast<double>(i) < bottom || static_cast<double>(i) >= top) return "number out of range";
        v = static_cast<I>(i);
        return nullptr;
    }
    if (!j.is_number_float()) return notWhole;
    const double d = j.get<double>();
    // A float with no fraction is accepted: 3.0 and 1e3 pass, 2.5 doesn't. The range is tested
    // before the cast because converting a double that doesn't fit is undefined behaviour.
    if (std::floor(d) != d || (!SIGNED && d < 0)) return notWhole;
    if (d < bottom || d >= top) return "number out of range";
    v = static_cast<I>(d);
    return nullptr;
}

void JsonFieldReader::Value(int32_t& v)
{
    if (const char* what = ReadInteger(Current(), v)) Fail(what);
}
void JsonFieldReader::Value(int64_t& v)
{
    if (const char* what = ReadInteger(Current(), v)) Fail(what);
}
void JsonFieldReader::Value(uint32_t& v)
{
    if (const char* what = ReadInteger(Current(), v)) Fail(what);
}

void JsonFieldReader::Value(float& v)
{
    // The size is compared as a double before narrowing: 1e39 is a valid double but beyond the
    // largest float, about 3.4e38.
    if (!Current().is_number())
        Fail("expected a number");
    else if (std::fabs(Current().get<double>()) > std::numeric_limits<float>::max())
        Fail("number out of range");
    else
        v = Current().get<float>();
}

void JsonFieldReader::Value(double& v)
{
    if (Current().is_number())
        v = Current().get<double>();
    else
        Fail("expected a number");
}

void JsonFieldReader::Value(std::string& v)
{
    if (Current().is_string())
        v = Current().get<std::string>();
    else
        Fail("expected a string");
}

// Accepts from minCount to N numbers. Entries past the end of a shorter array keep what the caller
// put in `out`. A failure may leave `out` partly written, so callers use it only when this returns
// true.
template <size_t N> bool JsonFieldReader::ReadFloats(float (&out)[N], size_t minCount)
{
    const json& j = Current();
    if (!j.is_array() || j.size() < minCount || j.size() > N)
    {
        Fail(minCount == N ? "expected an array of " + std::to_string(N) + " numbers"
                           : "expected an array of " + std::to_string(minCount) + " to " + std::to_string(N) +
                                 " numbers");
        return false;
    }
    for (size_t i = 0; i < j.size(); ++i)
    {
        if (!j[i].is_number())
        {
            Fail("expected a number at index " + std::to_string(i));
            return false;
        }
        if (std::fabs(j[i].get<double>()) > std::numeric_limits<float>::max())
        {
            Fail("number out of range at index " + std::to_string(i));
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

void JsonFieldReader::Value(Vec2& v)
{
    float f[2];
    if (ReadFloats(f, 2)) v = {f[0], f[1]};
}
void JsonFieldReader::Value(Vec3& v)
{
    float f[3];
    if (ReadFloats(f, 3)) v = {f[0], f[1], f[2]};
}
void JsonFieldReader::Value(Vec4& v)
{
    float f[4];
    if (ReadFloats(f, 4)) v = {f[0], f[1], f[2], f[3]};
}

void JsonFieldReader::Value(Quat& v)
{
    const json& j = Current();
    // Two forms are read: {"quat": [x, y, z, w]} and a plain array of three Euler angles in
    // degrees. The extra frame makes errors name ".quat" and must be popped before returning.
    if (j.is_object() && j.contains("quat"))
    {
        m_stack.push_back({&j["quat"], Path() + ".quat", {}});
        float f[4];
        if (ReadFloats(f, 4))
        {
            // The data has w last, while the constructor takes it first. [0, 0, 0, 2] is
            // normalised to the identity rotation.
            const Quat q(f[3], f[0], f[1], f[2]);
            if (glm::length(q) < 1e-6f)
                Fail("zero quaternion"); // it has no direction to normalise to
            else
                v = glm::normalize(q);
        }
        m_stack.pop_back();
        return;
    }
    float f[3];
    if (ReadFloats(f, 3)) v = Math::Euler(f[0], f[1], f[2]);
}

static bool ParseHexColor(const std::string& s, Color& c)
{
    // Checking the length first keeps the fixed offsets 1, 3, 5 and 7 below inside the string.
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Reads two hex digits from index i as 0 to 255, or gives -1 when either is not a hex digit.
    auto hex = [&](size_t i) -> int
    {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k)
        {
            const char ch = s[k];
            v *= 16;
            if (ch >= '0' && ch <= '9')
                v += ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                v += ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                v += ch - 'A' + 10;
            else
                return -1;
        }
        return v;
    };
    // "#ff8000" gives 255, 128 and 0 with alpha 255, which become 1, about 0.502, 0 and 1.
    const int r = hex(1), g = hex(3), b = hex(5), a = s.size() == 9 ? hex(7) : 255;
    if (r < 0 || g < 0 || b < 0 || a < 0) return false;
    c = {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    return true;
}

void JsonFieldReader::Value(Color& v)
{
    const json& j = Current();
    if (j.is_string())
    {
        if (!ParseHexColor(j.get<std::string>(), v)) Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
        return;
    }
    // Three or four numbers are accepted, and alpha is 1 when left out. Components are not
    // clamped, so values above 1 stay as they are.
    float f[4] = {1, 1, 1, 1};
    if (ReadFloats(f, 3)) v = {f[0], f[1], f[2], j.size() == 4 ? f[3] : 1.0f};
}

void JsonFieldReader::Value(LayerMask& v)
{
    const json& j = Current();
    // A number is taken as the raw bits, the form the writer uses when a set layer has no name.
    if (j.is_number_integer())
    {
        v = LayerMask(j.get<uint32_t>());
        return;
    }
    if (!j.is_array())
    {
        Fail("expected a list of layer names");
        return;
    }
    uint32_t mask = 0;
    for (size_t i = 0; i < j.size(); ++i)
    {
        // An entry that isn't a string gets -1 too and is reported like an unknown name. The loop
        // then goes on, so each bad entry is listed.
        const int layer = j[i].is_string() ? Layers::NameToLayer(j[i].get<std::string>()) : -1;
        if (layer < 0)
        {
            Fail("unknown layer " + j[i].dump());
            continue;
        }
        // Layers 0 and 3 give 1 | 8 = 9; a name listed twice changes nothing.
        mask |= 1u << layer;
    }
    v = LayerMask(mask);
}

void JsonFieldReader::Value(AnimationCurve& v)
{
    // The list of keys may stand alone or sit under "keys" in an object.
    const json& keys = Current().is_object() && Current().contains("keys") ? Current()["keys"] : Current();
    if (!keys.is_array())
    {
        Fail("expected a curve: a list of [time, value, inTangent, outTangent]");
        return;
    }
    // Keys are gathered here first, so a bad one leaves the curve as it was. [0.5, 2] is a full
    // key: tangents left out keep CurveKey's defaults.
    std::vector<CurveKey> out;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const json& k = keys[i];
        bool ok = k.is_array() && k.size() >= 2 && k.size() <= 4;
        for (size_t n = 0; ok && n < k.size(); ++n)
            ok = k[n].is_number();
        if (!ok)
        {
            Fail("curve key " + std::to_string(i) + ": expected [time, value, inTangent, outTangent]");
            return;
        }
        CurveKey key;
        key.time = k[0].get<float>();
        key.value = k[1].get<float>();
        if (k.size() > 2) key.inTangent = k[2].get<float>();
        if (k.size() > 3) key.outTangent = k[3].get<float>();
        out.push_back(key);
    }
    v.SetKeys(std::move(out));
}

void JsonFieldReader::Value(Gradient& v)
{
    const json& j = Current();
    if (!j.is_object())
    {
        Fail("expected a gradient {\"colorKeys\": [...], \"alphaKeys\": [...]}");
        return;
    }
    // Both lists are built before SetKeys, so a malformed key leaves the gradient unchanged. A
    // list missing from the data is passed on as empty.
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    if (j.contains("colorKeys"))
        for (auto& k : j["colorKeys"])
        {
            GradientColorKey key;
            Color c;
            if (!k.is_object() || !k.contains("color") || !k.contains("time") || !k["time"].is_number())
            {
                Fail("colorKeys: expected {\"color\": [r, g, b], \"time\": t}");
                return;
            }
            // Borrows the colour reader by making the key's "color" the current node, so hex
            // strings work here as well. A bad colour is recorded as an error, but the loop goes
            // on.
            m_stack.push_back({&k["color"], Path() + ".colorKeys.color", {}});
            Value(c);
            m_stack.pop_back();
            key.color = c;
            key.time = k["time"].get<float>();
            colors.push_back(key);
        }
    if (j.contains("alphaKeys"))
        for (auto& k : j["alphaKeys"])
        {
            if (!k.is_object() || !k.contains("alpha") || !k.contains("time") || !k["alpha"].is_number() ||
                !k["time"].is_number())
            {
                Fail("alphaKeys: expected {\"alpha\": a, \"time\": t}");
                return;
            }
            alphas.push_back({k["alpha"].get<float>(), k["time"].get<float>()});
        }
    v.SetKeys(std::move(colors), std::move(alphas));
}

void JsonFieldReader::Enum(int& value, std::span<const EnumEntry> entries)
{
    const json& j = Current();
    if (j.is_string())
    {
        const std::string name = j.get<std::string>();
        // Names must match exactly, including case.
        for (const auto& e : entries)
            if (name == e.name)
            {
                value = e.value;
                return;
            }
        Fail("unknown value \"" + name + "\" (one of: " + EnumNames(entries) + ")");
        return;
    }
    if (j.is_number_integer())
    {
        // A number must be the value of one of the names; any other would load as a state the
        // code never handles (a mesh that draws nothing, a camera that clears to black).
        const int64_t number = j.get<int64_t>();
        // Compared as 64-bit: cut down to 32 bits, 4294967296 would become 0 and could pass for a
        // valid entry.
        for (const auto& e : entries)
            if (number == e.value)
            {
                value = e.value;
                return;
            }
        // Lists numbers with their names, for example "-1 Invalid, 0 Wood".
        std::string values;
        for (const auto& e : entries)
            values += (values.empty() ? "" : ", ") + std::to_string(e.value) + " " + e.name;
        Fail("unknown value " + std::to_string(number) + " (one of: " + values + ")");
        return;
    }
    Fail("expected an enum name");
}

std::string JsonFieldReader::EnumNames(std::span<const EnumEntry> entries)
{
    std::string names;
    for (const auto& e : entries)
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

void JsonFieldReader::ObjectRef(Handle& handle, const ObjectRefType& type)
{
    const json& j = Current();
    if (j.is_null())
    {
        handle = {};
        return;
    }
    if (j.is_string())
    {
        // The path is only noted here, to be resolved later, since its target may not exist yet.
        // The entry keeps the handle's address, so the field must not move until then; VisitValue
        // resizes a vector before visiting its elements for this to hold. The location is stored
        // as text because the frames will be gone.
        m_refs.push_back({&handle, j.get<std::string>(), &type, m_scope, m_file + ": " + Path()});
        return;
    }
    // An index and generation pair, which the writer emits for targets it can't name by a path
    // within its scope.
    if (j.is_object() && j.contains("$handle") && j["$handle"].is_array() && j["$handle"].size() == 2)
    {
        handle = {j["$handle"][0].get<uint32_t>(), j["$handle"][1].get<uint32_t>()};
        return;
    }
    Fail("expected an object path or null");
}

void JsonFieldReader::Asset(AssetRefBase& asset)
{
    const json& j = Current();
    // Null and an empty string both mean no asset, and neither is an error, even for a required
    // field.
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty()))
    {
        asset.Clear();
        return;
    }
    if (!j.is_string())
    {
        Fail("expected an asset path");
        return;
    }
    std::string error;
    const std::string path = j.get<std::string>();
    if (asset.Load(path, error)) return;
    // Without m_leaveOutAssets each failed load is an error; with it, only fields marked Required
    // are.
    if (!m_leaveOutAssets || m_assetRequired)
    {
        Fail(error);
        return;
    }
    // Keeping the path makes IsSet true, so the writer still puts the reference out even though
    // nothing was loaded.
    asset.SetUnloaded(path);
    LeaveOut(path, error);
}

void JsonFieldReader::LeaveOut(const std::string& path, const std::string& error)
{
    // Only the first line of the error is kept; ReadJsonFields joins several with newlines. With
    // no newline, find returns npos and substr takes the whole text.
    const std::string message = m_file + ": " + Path() + ": left out " + path +
                                ", which can't be loaded: " + error.substr(0, error.find('\n'));
    // A sink gets every occurrence. The log gets one message per file and asset, so building the
    // same tree many times doesn't repeat it.
    if (s_rangeSink)
        s_rangeSink->push_back(message);
    else if (s_leftOutLogged.insert(m_file + " " + path).second)
        Log::Error("{0}", message);
}

size_t JsonFieldReader::BeginArray(size_t)
{
    if (!Current().is_array())
    {
        Fail("expected an array");
        // A frame is pushed even on failure because EndArray pops one regardless. The count of 0
        // makes VisitValue empty a vector.
        m_stack.push_back({&Current(), Path(), {}});
        return 0;
    }
    m_stack.push_back({&Current(), Path(), {}});
    return Current().size();
}

void JsonFieldReader::BeginElement(size_t index)
{
    const json& arr = Current();
    m_stack.push_back({&arr[index], Path() + "[" + std::to_string(index) + "]", {}});
}

void JsonFieldReader::EndElement()
{
    m_stack.pop_back();
}
void JsonFieldReader::EndArray()
{
    m_stack.pop_back();
}

void JsonFieldReader::BeginStruct()
{
    // Pushed below whatever the type, to match EndStruct's pop. With a wrong type BeginField finds
    // nothing, so the struct's fields keep their values.
    if (!Current().is_object()) Fail("expected an object");
    m_stack.push_back({&Current(), Path(), {}});
}

void JsonFieldReader::EndStruct()
{
    // Has to run before the pop, since the names that were read are stored in this frame. It
    // catches misspelled fields.
    const Frame& f = m_stack.back();
    if (f.node->is_object())
        for (auto& [key, value] : f.node->items())
            if (!f.used.count(key))
                m_errors.push_back(m_file + ": " + f.path + "." + key + ": unknown field");
    m_stack.pop_back();
}

std::vector<std::string> JsonFieldReader::BeginMap(std::vector<std::string>)
{
    // The names passed in are ignored: the source decides the entries. If it isn't an object the
    // list is empty, and VisitValue leaves the map empty.
    std::vector<std::string> names;
    if (!Current().is_object())
        Fail("expected an object of name: value");
    else
        for (auto it = Current().begin(); it != Current().end(); ++it)
            names.push_back(it.key());
    m_stack.push_back({&Current(), Path(), {}});
    return names;
}

void JsonFieldReader::BeginEntry(const std::string& name)
{
    // The name must exist, since looking up a missing key in const JSON is undefined behaviour;
    // names from BeginMap do.
    m_stack.push_back({&Current()[name], Path() + "." + name, {}});
}

void JsonFieldReader::EndEntry()
{
    m_stack.pop_back();
}

void JsonFieldReader::EndMap()
{
    // No check for unknown names as in EndStruct, because any key is a valid entry of a map.
    m_stack.pop_back();
}

bool ReadJsonFields(const json& root, const std::string& file, const char* what,
                    const std::function<void(JsonFieldReader&)>& fields, std::string& error,
                    const std::string& where)
{
    if (!root.is_object())
    {
        error = file + ": " + what + " must be a JSON object";
        return false;
    }
    std::vector<std::string> errors;
    std::vector<PendingRef> refs; // data assets hold no object references
    JsonFieldReader reader(root, file, where, nullptr, errors, refs);
    fields(reader);
    // Must follow fields(reader), which marks the names that are known.
    reader.ReportUnknownFields({});
    if (errors.empty()) return true;
    // All errors are returned together, one to a line. On failure the caller's object may already
    // hold the values that were read before or after the bad ones.
    error = errors.front();
    for (size_t i = 1; i < errors.size(); ++i)
        error += "\n" + errors[i];
    return false;
}

bool ReadAssetFields(const std::string& path, const char* what,
                     const std::function<void(JsonFieldReader&)>& fields, std::string& error)
{
    json root;
    if (!Assets::ReadJson(path, root, error)) return false;
    return ReadJsonFields(root, path, what, fields, error);
}

// ============================================================================ writer
JsonFieldWriter::JsonFieldWriter(json& out, const GameObject* scope) : m_scope(scope)
{
    // An existing object keeps its members, so fields are added to it or replace those of the same
    // name; anything else is discarded.
    if (!out.is_object()) out = json::object();
    m_stack.push_back(&out);
}

bool JsonFieldWriter::BeginField(const char* name)
{
    // Only notes the name; the member is created when Put runs. Names form a stack so that an
    // outer field's name is current again after nested fields end.
    m_fieldNames.emplace_back(name);
    return true;
}

void JsonFieldWriter::EndField()
{
    m_fieldNames.pop_back();
}

void JsonFieldWriter::Put(json v)
{
    // The one place where values enter the output: appended when the open container is an array,
    // otherwise stored under the innermost field name.
    json* top = m_stack.back();
    if (top->is_array())
        top->push_back(std::move(v));
    else
        (*top)[m_fieldNames.back()] = std::move(v);
}

void JsonFieldWriter::Value(LayerMask& v)
{
    json names = json::array();
    for (int i = 0; i < 32; ++i)
        if (v.Contains(i))
        {
            const std::string& n = Layers::LayerToName(i);
            if (n.empty())
            {
                // One unnamed layer turns the whole mask into a number, dropping the names
                // gathered so far. The reader takes that number as raw bits.
                Put(v.value); // an unnamed layer: keep the bits exactly
                return;
            }
            names.push_back(n);
        }
    Put(std::move(names));
}

void JsonFieldWriter::Value(AnimationCurve& v)
{
    json keys = json::array();
    // All four numbers are written, even for keys that were read without tangents.
    for (auto& k : v.Keys())
        keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
    Put(std::move(keys));
}

void JsonFieldWriter::Value(Gradient& v)
{
    json colors = json::array(), alphas = json::array();
    // The JSON library turns a braced list of pairs that start with a string into an object, so
    // each key becomes {"color": [...], "time": t}.
    for (auto& k : v.ColorKeys())
        colors.push_back({{"color", {k.color.r, k.color.g, k.color.b, k.color.a}}, {"time", k.time}});
    for (auto& k : v.AlphaKeys())
        alphas.push_back({{"alpha", k.alpha}, {"time", k.time}});
    Put(json{{"colorKeys", colors}, {"alphaKeys", alphas}});
}

void JsonFieldWriter::Enum(int& value, std::span<const EnumEntry> entries)
{
    if (const char* name = EnumName(entries, value))
        Put(name);
    else
        Put(value);
}

void JsonFieldWriter::ObjectRef(Handle& handle, const ObjectRefType&)
{
    // A handle that no longer resolves is written as null.
    Object* target = ResolveHandle(handle);
    if (!target)
    {
        Put(nullptr);
        return;
    }
    GameObject* owner = OwnerObject(target);
    if (m_scope && owner && owner->transform()->IsChildOf(m_scope->transform()))
    {
        // A component is written as its owner's path; on reading, ObjectRefType::resolve finds the
        // component again by type, which gives the first match on that object.
        Put(owner->transform()->PathFrom(m_scope->transform()));
        return;
    }
    // Targets outside the scope, or any target when there is no scope, keep their raw handle. It
    // has meaning only while those objects are alive.
    Put(json{{"$handle", {handle.index, handle.generation}}});
}

void JsonFieldWriter::Asset(AssetRefBase& asset)
{
    if (asset.IsSet())
        Put(asset.Path());
    else
        Put(nullptr);
}

size_t JsonFieldWriter::BeginArray(size_t currentSize)
{
    Put(json::array());
    json* top = m_stack.back();
    // Points at the array Put has just stored, in its parent. The pointer stays good because
    // values go only to the top container, so the parent can't grow and move its elements until
    // this one is popped.
    m_stack.push_back(top->is_array() ? &top->back() : &(*top)[m_fieldNames.back()]);
    return currentSize;
}

// Nothing to do for elements: Put appends them in the order they are visited.
void JsonFieldWriter::BeginElement(size_t) {}
void JsonFieldWriter::EndElement() {}
void JsonFieldWriter::EndArray()
{
    m_stack.pop_back();
}

void JsonFieldWriter::BeginStruct()
{
    Put(json::object());
    json* top = m_stack.back();
    // Found in the same way as in BeginArray; the struct's fields then become members of this
    // object.
    m_stack.push_back(top->is_array() ? &top->back() : &(*top)[m_fieldNames.back()]);
}

void JsonFieldWriter::EndStruct()
{
    m_stack.pop_back();
}

std::vector<std::string> JsonFieldWriter::BeginMap(std::vector<std::string> names)
{
    Put(json::object());
    json* top = m_stack.back();
    m_stack.push_back(top->is_array() ? &top->back() : &(*top)[m_fieldNames.back()]);
    // Returned unchanged, so VisitValue writes each entry of the live map.
    return names;
}

void JsonFieldWriter::BeginEntry(const std::string& name)
{
    // The entry's name serves as a field name, so Put stores the value under it.
    m_fieldNames.push_back(name);
}

void JsonFieldWriter::EndEntry()
{
    m_fieldNames.pop_back();
}

void JsonFieldWriter::EndMap()
{
    m_stack.pop_back();
}
} // namespace Engine
