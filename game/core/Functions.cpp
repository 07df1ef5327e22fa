// Functions: character rules, the range query, stat texts and the random throw.
// (CloseAllOtherWindows is in FunctionsUI.cpp, beside the UI manager it drives.)
#include "game/core/Functions.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace Game
{

namespace
{

// Pairs a type with its tag; both lookups below read the same rows, so the two directions cannot
// drift apart.
struct TagRow
{
    CharacterType type;
    std::string tag;
};

// Built on the first call, so the table is ready even for a caller that runs during static
// initialisation. A new row also means raising the array size in both places.
const std::array<TagRow, 5>& TagTable()
{
    static const std::array<TagRow, 5> table = {{
        {CharacterType::Player, "Player"},
        {CharacterType::Minion, "Minion"},
        {CharacterType::EnemyUnit, "Enemy"},
        {CharacterType::Pet, "Pet"},
        {CharacterType::PlayerUnit, "PlayerUnit"},
    }};
    return table;
}

// Float stat values such as 0.53 are stored a hair below the decimal they stand for
// (0.52999997); truncating the raw product would show one less.
constexpr double STAT_TRUNCATION_EPSILON = 1e-3;

} // namespace

// The match is exact, including case, and goes by the tag, not the enumerator's name: "Enemy"
// gives EnemyUnit, while "EnemyUnit" gives None.
CharacterType Functions::GetCharacterTypeByTag(std::string_view tag)
{
    for (const TagRow& row : TagTable())
    {
        if (row.tag == tag)
        {
            return row.type;
        }
    }
    return CharacterType::None;
}

const std::string& Functions::GetTagByCharacterType(CharacterType type)
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    for (const TagRow& row : TagTable())
    {
        if (row.type == type)
        {
            return row.tag;
        }
    }
    return none;
}

// An unknown tag becomes None, which no case below accepts, so untagged objects are hostile to
// nobody.
bool Functions::IsTagHostile(CharacterType yourType, std::string_view otherTag)
{
    const CharacterType other = GetCharacterTypeByTag(otherTag);
    switch (yourType)
    {
    case CharacterType::Player:
    case CharacterType::Minion:
    case CharacterType::PlayerUnit:
        return other == CharacterType::EnemyUnit;
    case CharacterType::EnemyUnit:
        return other == CharacterType::Player || other == CharacterType::PlayerUnit;
    default:
        return false;
    }
}

// The result can be passed to FindUnitsInRange as its types. Order does not matter there, and an
// empty list finds no units.
std::vector<CharacterType> Functions::GetHostileTypes(CharacterType myType)
{
    switch (myType)
    {
    case CharacterType::Player:
    case CharacterType::PlayerUnit:
        return {CharacterType::EnemyUnit};
    case CharacterType::EnemyUnit:
        return {CharacterType::PlayerUnit, CharacterType::Player};
    default:
        return {};
    }
}

std::vector<UnitHit> Functions::FindUnitsInRange(std::span<const CharacterType> types,
                                                 const Engine::Vec3& position, float range)
{
    std::vector<UnitHit> hits;
    const IUnitRegistry* registry = IUnitRegistry::Current();
    if (!registry)
    {
        Engine::Log::Error("Functions.FindUnitsInRange: there is no current level");
        return hits;
    }
    const std::size_t count = registry->UnitCount();
    for (std::size_t i = 0; i < count; ++i)
    {
        CharacterStatus* unit = registry->UnitAt(i);
        if (!unit)
        {
            continue; // destroyed since it registered
        }
        // Goes by the type the registry gives for the entry, whereas UnitInput::FindTarget goes by
        // the unit's tag.
        if (std::find(types.begin(), types.end(), registry->UnitTypeAt(i)) == types.end())
        {
            continue;
        }
        const float distance = glm::distance(unit->transform()->position(), position);
        if (distance < range)
        {
            // The distance is stored with the unit, so callers can sort or weigh the hits without
            // measuring again.
            hits.push_back({unit, distance});
        }
    }
    return hits;
}

// Chooses a pattern and, for speed, a factor, then cuts the value to a whole number. A speed of
// 0.53 is held as about 0.52999997, becomes 52.999997, then 53.000997 with the epsilon added, and
// shows as "SPEED +53"; 0.155 shows as "SPEED +15".
std::string Functions::FormatStat(StatType statType, float statValue)
{
    const char* format = nullptr;
    double value = statValue;
    switch (statType)
    {
    case StatType::MovementSpeed:
        format = "SPEED +{0}";
        value *= 100.0;
        break;
    case StatType::LootValue:
        format = "LOOT +{0}";
        break;
    case StatType::MaxHealth:
        format = "HEALTH +{0}";
        break;
    case StatType::Strength:
        format = "STRENGTH +{0}";
        break;
    case StatType::LootCapacity:
        format = "CAPACITY +{0}";
        break;
    default:
        return {};
    }
    // Only logs: the text is still built for a value below 0.
    if (!(statValue >= 0.0f))
    {
        Engine::Log::Warning("Functions.FormatStat: stat value {0} of {1} is below 0", statValue,
                             static_cast<int>(statType));
    }
    // The epsilon follows the sign, because truncation goes towards zero from both sides: -2.9999
    // becomes -3, just as 2.9999 becomes 3.
    const double rounded =
        std::trunc(value + (value >= 0.0 ? STAT_TRUNCATION_EPSILON : -STAT_TRUNCATION_EPSILON));
    // The pattern is chosen at run time, so it needs fmt::runtime to pass fmt's compile-time
    // check. The whole-number cast keeps a decimal point out of the text.
    return fmt::format(fmt::runtime(format), static_cast<long long>(rounded));
}

// Despite its name, randomForceAngle is not in degrees: it is the largest offset added to each
// component, so its effect depends on the length of the direction passed in.
Engine::Vec3 Functions::GetRandomForce(float forceScale, const Engine::Vec3& direction,
                                       float randomForceAngle)
{
    Engine::Vec3 force = direction;
    force.x += Engine::Random::Range(-randomForceAngle, randomForceAngle);
    force.y += Engine::Random::Range(-randomForceAngle, randomForceAngle);
    force.z += Engine::Random::Range(-randomForceAngle, randomForceAngle);
    // Compares the squared length, so the limit is a length of 0.01. A shorter vector is left as
    // it is, since normalising a zero vector would divide by zero.
    if (glm::dot(force, force) > 0.0001f)
    {
        force = glm::normalize(force);
    }
    // Applied after normalising, so a throw that pointed down turns flat and ends up shorter than
    // forceScale: (0.6, -0.8, 0) becomes (0.6, 0, 0), and a scale of 10 gives a force of 6.
    force.y = std::max(force.y, 0.0f);
    return force * forceScale;
}

} // namespace Game
