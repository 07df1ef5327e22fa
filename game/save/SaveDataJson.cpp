// JSON form of the save record (see SaveDataJson.h), walked through the records' member lists.
#include "game/save/SaveDataJson.h"

#include "engine/core/JsonFields.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

namespace Game::SaveJson
{
using Json = nlohmann::ordered_json;

namespace
{
// ---- writing -----------------------------------------------------------------------

Json ToJsonValue(bool b)
{
    return b;
}
Json ToJsonValue(int32_t i)
{
    return i;
}
Json ToJsonValue(int64_t i)
{
    return i;
}
Json ToJsonValue(const std::string& s)
{
    return s;
}
Json ToJsonValue(float f)
{
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
    // The shortest text that reads back as this float, so 0.1f shows as 0.1.
    return std::stod(fmt::format("{}", f));
}
template <class E>
requires std::is_enum_v<E> Json ToJsonValue(E e)
{
    return static_cast<int32_t>(e);
}
template <SaveRecord R> Json ToJsonValue(const R& r);
template <class R> Json ToJsonValue(const std::optional<R>& r)
{
    return r ? ToJsonValue(*r) : Json(nullptr);
}
template <class E> Json ToJsonValue(const SaveList<E>& list)
{
    if (list.IsNull()) return nullptr;
    Json a = Json::array();
    for (const E& item : list)
        a.push_back(ToJsonValue(item));
    return a;
}
template <SaveRecord R> Json ToJsonValue(const R& r)
{
    Json j = Json::object();
    R::Members(r, [&](const char* name, const auto& member) { j[name] = ToJsonValue(member); });
    return j;
}

// ---- reading -----------------------------------------------------------------------

// Reads through the engine's field reader, which keeps the JSON path and collects the errors;
// the save's own forms (null lists, exact 32-bit integers, float texts) are checked here.
class Reader
{
public:
    explicit Reader(Engine::JsonFieldReader& f) : m_f(f) {}

    template <SaveRecord R> void Read(R& r)
    {
        if (m_f.Current().is_null()) return; // a null record keeps the defaults
        m_f.BeginStruct();                   // reports a value that is no object, and unknown members
        if (m_f.Current().is_object())
            R::Members(r,
                       [&](const char* name, auto& member)
                       {
                           if (!m_f.BeginField(name)) return;
                           Read(member);
                           m_f.EndField();
                       });
        m_f.EndStruct();
    }

    void Read(bool& b) { m_f.Value(b); }

    void Read(int32_t& i)
    {
        const nlohmann::json& v = m_f.Current();
        if (IsNegativeZero(v))
            i = 0;
        else if (!v.is_number_integer())
            m_f.Fail("expected an integer");
        else if ((v.is_number_unsigned() &&
                  v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) ||
                 v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                 v.get<int64_t>() > std::numeric_limits<int32_t>::max())
            m_f.Fail("does not fit in 32 bits");
        else
            i = v.get<int32_t>();
    }

    void Read(int64_t& i)
    {
        const nlohmann::json& v = m_f.Current();
        if (IsNegativeZero(v))
            i = 0;
        else if (!v.is_number_integer() ||
                 (v.is_number_unsigned() &&
                  v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
            m_f.Fail("expected a 64-bit integer");
        else
            i = v.get<int64_t>();
    }

    void Read(float& f)
    {
        const nlohmann::json& v = m_f.Current();
        if (v.is_number())
        {
            f = v.get<float>();
            return;
        }
        if (v.is_string())
        {
            const std::string& s = v.get_ref<const std::string&>();
            if (s == "NaN")
            {
                f = std::bit_cast<float>(
                    0xFFC00000u); // the NaN the platform writes, so dumps write back unchanged
                return;
            }
            if (s == "Infinity" || s == "-Infinity")
            {
                f = (s[0] == '-' ? -1.0f : 1.0f) * std::numeric_limits<float>::infinity();
                return;
            }
        }
        m_f.Fail("expected a number, \"NaN\", \"Infinity\" or \"-Infinity\"");
    }

    // A null string member reads as empty.
    void Read(std::string& s)
    {
        if (!m_f.Current().is_null()) m_f.Value(s);
    }

    template <class E>
    requires std::is_enum_v<E>
    void Read(E& e)
    {
        int32_t i = static_cast<int32_t>(e);
        Read(i);
        e = static_cast<E>(i);
    }

    template <class E> void Read(SaveList<E>& list)
    {
        list.SetNull();
        if (m_f.Current().is_null()) return;
        if (!m_f.Current().is_array())
        {
            m_f.Fail("expected an array or null");
            return;
        }
        list.MakePresent();
        const size_t n = m_f.BeginArray(0);
        for (size_t k = 0; k < n; ++k)
        {
            m_f.BeginElement(k);
            E& item = list.emplace_back();
            if constexpr (SaveOptionalOf<E>::IS_OPTIONAL)
            {
                if (!m_f.Current().is_null()) Read(item.emplace());
            }
            else if constexpr (std::is_same_v<E, std::string>)
                m_f.Value(item); // a null entry is no name
            else if constexpr (SaveRecord<E>)
            {
                if (m_f.Current().is_null())
                    m_f.Fail("expected an object"); // only a buff slot may be empty
                else
                    Read(item);
            }
            else
                Read(item);
            m_f.EndElement();
        }
        m_f.EndArray();
    }

private:
    // `-0` in the text, which the parse keeps as the float -0.0 (see Parse).
    static bool IsNegativeZero(const nlohmann::json& v)
    {
        return v.is_number_float() && v.get<double>() == 0.0 && std::signbit(v.get<double>());
    }

    Engine::JsonFieldReader& m_f;
};
} // namespace

Json ToJson(const SaveData& d)
{
    return ToJsonValue(d);
}

bool FromJson(const nlohmann::json& j, const std::string& file, SaveData& out, std::string& error)
{
    out = SaveData{};
    std::vector<std::string> errors;
    std::vector<Engine::PendingRef> refs; // the save holds no object references
    Engine::JsonFieldReader fields(j, file, "$", nullptr, errors, refs);
    if (!j.is_object())
        fields.Fail("expected an object");
    else
        Reader(fields).Read(out);
    if (errors.empty()) return true;
    error = errors.front();
    for (size_t k = 1; k < errors.size(); ++k)
        error += "\n" + errors[k];
    out = SaveData{};
    return false;
}

nlohmann::json Parse(std::string_view text)
{
    // The JSON parser reads `-0` as the integer 0; other tools print a negative-zero float so.
    // Such a number is rewritten as `-0.0`, which parses to the float -0.0.
    std::string kept;
    kept.reserve(text.size() + 16);
    bool inString = false;
    for (size_t k = 0; k < text.size(); ++k)
    {
        const char c = text[k];
        kept += c;
        if (inString)
        {
            if (c == '\\' && k + 1 < text.size())
                kept += text[++k];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
        {
            inString = true;
            continue;
        }
        const bool numberStart =
            k == 0 || std::string_view(" \t\r\n[,:").find(text[k - 1]) != std::string_view::npos;
        if (c == '-' && numberStart && k + 1 < text.size() && text[k + 1] == '0')
        {
            const char after = k + 2 < text.size() ? text[k + 2] : ' ';
            if (after != '.' && after != 'e' && after != 'E' && !(after >= '0' && after <= '9'))
            {
                kept += "0.0";
                ++k;
            }
        }
    }
    return nlohmann::json::parse(kept, nullptr, false);
}
} // namespace Game::SaveJson
