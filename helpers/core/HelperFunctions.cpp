// HelperFunctions: number and time formatting, tag searches and the vector helpers.
// (Screen-space, physics and animator tests are in HelperFunctionsScene.cpp.)
#include "helpers/core/HelperFunctions.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Helpers
{

const std::vector<Abbrevation> HelperFunctions::s_abbrevations = {
    {1'000'000'000'000LL, "T"},
    {1'000'000'000LL, "B"},
    {1'000'000LL, "M"},
    {1'000LL, "K"},
};

namespace
{

// Nearest integer, ties to even, whatever rounding mode the process runs in.
double RoundHalfEven(double x)
{
    const double floor = std::floor(x);
    const double diff = x - floor;
    if (diff > 0.5)
    {
        return floor + 1.0;
    }
    if (diff < 0.5)
    {
        return floor;
    }
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

// "-0" and "-0.00" are what rounding a tiny negative number gives; show them unsigned.
std::string WithoutNegativeZero(std::string text)
{
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos)
    {
        text.erase(0, 1);
    }
    return text;
}

} // namespace

std::string HelperFunctions::FormatIdleGameGold(double number, bool noExtraZeroes)
{
    if (!std::isfinite(number))
    {
        Engine::Log::Error("HelperFunctions.FormatIdleGameGold: {0} is not a finite number; showing 0",
                           number);
        return "0";
    }
    const double magnitude = std::abs(number);
    for (const Abbrevation& row : s_abbrevations)
    {
        const auto key = static_cast<double>(row.key);
        if (key > magnitude)
        {
            continue;
        }
        const double remainder = std::fmod(number, key); // sign of the number
        const double whole = (number - remainder) / key;
        // One decimal digit, by its absolute value so a negative amount reads "-1.5K". A digit
        // that rounds up to 10 would read as the next whole number; it is shown as 9.
        double digit = std::abs(RoundHalfEven(remainder / (key / 10.0)));
        if (digit >= 10.0)
        {
            digit = 9.0;
        }
        std::string text = fmt::format("{:.0f}", whole);
        if (digit != 0.0)
        {
            text += fmt::format(".{:.0f}", digit);
        }
        return text + row.value;
    }
    if (noExtraZeroes)
    {
        return WithoutNegativeZero(fmt::format("{}", number));
    }
    return WithoutNegativeZero(fmt::format("{:.2f}", number));
}

std::string HelperFunctions::FormatTimeSpanAuto(std::chrono::duration<double> span)
{
    // Whole seconds, truncated as a span's components are.
    double total = std::trunc(span.count());
    if (!(total > 0.0))
    {
        total = 0.0; // also NaN
    }
    const auto seconds = static_cast<std::int64_t>(std::min(total, 9.0e15));
    const std::int64_t days = seconds / 86400;
    const std::int64_t hours = seconds / 3600 % 24;
    const std::int64_t minutes = seconds / 60 % 60;
    const std::int64_t secs = seconds % 60;
    if (days > 0)
    {
        return fmt::format("{:02}:{:02}:{:02}:{:02}", days, hours, minutes, secs);
    }
    if (hours > 0)
    {
        return fmt::format("{:02}:{:02}:{:02}", hours, minutes, secs);
    }
    if (minutes > 0)
    {
        return fmt::format("{:02}:{:02}", minutes, secs);
    }
    return fmt::format("{:02}", secs);
}

std::string HelperFunctions::FormatDouble(double number)
{
    std::string text = WithoutNegativeZero(fmt::format("{:.2f}", number));
    // A value that rounds to a whole number shows that whole number: 2.999 is "3", not "2".
    if (text.size() >= 3 && text.compare(text.size() - 3, 3, ".00") == 0)
    {
        text.resize(text.size() - 3);
    }
    return text;
}

std::string HelperFunctions::FormatWithNumber(std::string_view format, std::int64_t number)
{
    constexpr std::string_view PLACEHOLDER = "{0}";
    const std::string value = std::to_string(number);
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = format.find(PLACEHOLDER); at != std::string_view::npos;
         at = format.find(PLACEHOLDER, from))
    {
        out.append(format.substr(from, at - from));
        out.append(value);
        from = at + PLACEHOLDER.size();
    }
    out.append(format.substr(from));
    return out;
}

std::string HelperFunctions::FormatLongNumber(std::int64_t number)
{
    // Digits of the magnitude, without overflow at the smallest int64.
    const auto magnitude =
        number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (number < 0)
    {
        out += '-';
    }
    for (std::size_t i = 0; i < digits.size(); ++i)
    {
        if (i > 0 && (digits.size() - i) % 3 == 0)
        {
            out += ',';
        }
        out += digits[i];
    }
    return out;
}

// ---- tag search -----------------------------------------------------------------------------

void HelperFunctions::FindChildrenByTag(std::vector<Engine::GameObject*>& list, Engine::Transform* parent,
                                        std::string_view tag, bool findDisabled)
{
    if (!parent)
    {
        return;
    }
    for (Engine::Transform* child : parent->Children())
    {
        Engine::GameObject* go = child->gameObject();
        if (go->tag() == tag && (findDisabled || go->activeInHierarchy()))
        {
            list.push_back(go);
        }
        FindChildrenByTag(list, child, tag, findDisabled);
    }
}

Engine::GameObject* HelperFunctions::FindObjectWithTagWithinChildren(Engine::GameObject* root,
                                                                     std::string_view tag, bool findDisabled)
{
    std::vector<Engine::GameObject*> found = FindObjectsWithTagWithinChildren(root, tag, findDisabled);
    return found.empty() ? nullptr : found.front();
}

std::vector<Engine::GameObject*> HelperFunctions::FindObjectsWithTagWithinChildren(Engine::GameObject* root,
                                                                                   std::string_view tag,
                                                                                   bool findDisabled)
{
    std::vector<Engine::GameObject*> found;
    if (root)
    {
        FindChildrenByTag(found, root->transform(), tag, findDisabled);
    }
    return found;
}

// ---- vectors and numbers --------------------------------------------------------------------

Engine::Vec3 HelperFunctions::NormalizeSafe(const Engine::Vec3& v, float epsilon)
{
    const float sq = glm::dot(v, v);
    return sq > epsilon * epsilon ? v / std::sqrt(sq) : v;
}

Engine::Vec2 HelperFunctions::NormalizeSafe(const Engine::Vec2& v, float epsilon)
{
    const float sq = glm::dot(v, v);
    return sq > epsilon * epsilon ? v / std::sqrt(sq) : v;
}

float HelperFunctions::Remap(float value, float from1, float to1, float from2, float to2)
{
    if (to1 == from1)
    {
        return from2; // an empty source range has no slope; take its start
    }
    return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

std::string HelperFunctions::RemoveWhiteSpace(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (!std::isspace(static_cast<unsigned char>(c)))
        {
            out += c;
        }
    }
    return out;
}

Engine::Mat4 HelperFunctions::CreateMatrixToMovePointOntoXZPlane(const Engine::Vec3& v, float y)
{
    // p' = p + v * (y - p.y) / v.y: a shear along v that leaves the height y fixed and brings
    // every point to it. Without a vertical component no slide reaches the plane.
    Engine::Mat4 m(1.0f);
    if (std::abs(v.y) < 1e-6f)
    {
        Engine::Log::Error(
            "HelperFunctions.CreateMatrixToMovePointOntoXZPlane: direction ({0}, {1}, {2}) never "
            "reaches height {3}",
            v.x, v.y, v.z, y);
        return m;
    }
    const float kx = v.x / v.y;
    const float kz = v.z / v.y;
    // glm is column-major: m[column][row].
    m[1][0] = -kx;
    m[1][1] = 0.0f;
    m[1][2] = -kz;
    m[3][0] = kx * y;
    m[3][1] = y;
    m[3][2] = kz * y;
    return m;
}

bool HelperFunctions::Contains(const ScreenRect& a, const ScreenRect& b)
{
    const bool overlapX = a.x <= b.x + b.width && b.x <= a.x + a.width;
    const bool overlapY = a.y <= b.y + b.height && b.y <= a.y + a.height;
    return overlapX && overlapY;
}

} // namespace Helpers
