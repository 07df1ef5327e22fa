// Functions: the game's shared rules: character types and their tags, who is hostile to whom,
// units in range, stat bonus texts, the random throw of dropped loot, and closing the open
// windows before a level switch.
#pragma once

#include "engine/core/Math.h"
#include "game/core/GameTypes.h"
#include "game/core/UnitRegistry.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Helpers
{
class UIElement;
}

namespace Game
{

class Functions
{
public:
    // "Player", "Minion", "Enemy", "Pet", "PlayerUnit"; any other tag is None.
    static CharacterType GetCharacterTypeByTag(std::string_view tag);
    // The tag of a type; empty for None and anything outside the table.
    static const std::string& GetTagByCharacterType(CharacterType type);
    // Player, Minion and PlayerUnit are hostile to enemies; enemies to the player and its units.
    // Pets and minions are never the target of enemies by tag.
    static bool IsTagHostile(CharacterType yourType, std::string_view otherTag);
    static std::vector<CharacterType> GetHostileTypes(CharacterType myType);

    // Units of the given types registered with the current level, strictly closer than `range`
    // [m] to `position`, in registry order. Logs and returns none without a current level.
    static std::vector<UnitHit> FindUnitsInRange(std::span<const CharacterType> types,
                                                 const Engine::Vec3& position, float range);

    // "SPEED +15" (the value x 100), "LOOT +2", "HEALTH +10", "STRENGTH +3", "CAPACITY +5";
    // empty for any other type.
    static std::string FormatStat(StatType statType, float statValue);

    // The direction with each component shaken by up to +-randomForceAngle, normalised, never
    // pointing down, times forceScale.
    static Engine::Vec3 GetRandomForce(float forceScale, const Engine::Vec3& direction,
                                       float randomForceAngle);

    // Closes every UI element on the NpcWindow, Default and PopupWindow layers, in that order,
    // except ignoreElement.
    static void CloseAllOtherWindows(Helpers::UIElement* ignoreElement);
};

} // namespace Game
