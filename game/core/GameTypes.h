// Enums and small value records shared across the game (loot, characters, stats, buffs, haptics).
// Arrays indexed by one of these use the values 0 .. Count-1.
#pragma once

#include "engine/core/Fields.h"

namespace Game
{

enum class LootType : int
{
    Invalid = -1,
    Wood = 0,
    Stone = 1,
    Gold = 2,
    GoldBar = 3,
    Count = 4
};
TOLLBROOK_ENUM(LootType, {"Invalid", -1}, {"Wood", 0}, {"Stone", 1}, {"Gold", 2}, {"GoldBar", 3},
               {"Count", 4})

enum class CharacterType : int
{
    None = -1,
    Player = 0,
    Minion = 1,
    EnemyUnit = 2,
    Pet = 3,
    PlayerUnit = 4,
    Count = 5
};
TOLLBROOK_ENUM(CharacterType, {"None", -1}, {"Player", 0}, {"Minion", 1}, {"EnemyUnit", 2}, {"Pet", 3},
               {"PlayerUnit", 4}, {"Count", 5})

enum class StatType : int
{
    None = -1,
    MovementSpeed = 0,
    LootValue = 1,
    MaxHealth = 2,
    Strength = 3,
    LootCapacity = 4,
    Count = 5
};
TOLLBROOK_ENUM(StatType, {"None", -1}, {"MovementSpeed", 0}, {"LootValue", 1}, {"MaxHealth", 2},
               {"Strength", 3}, {"LootCapacity", 4}, {"Count", 5})

enum class BuffType : int
{
    MovementSpeed = 0,
    LootValue = 1,
    InstantKill = 2,
    Spin = 3,
    Count = 4
};
TOLLBROOK_ENUM(BuffType, {"MovementSpeed", 0}, {"LootValue", 1}, {"InstantKill", 2}, {"Spin", 3},
               {"Count", 4})

// Presets of the haptics library; the first is the default of every haptic field.
enum class HapticType : int
{
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    RigidImpact = 7,
    SoftImpact = 8,
};
TOLLBROOK_ENUM(HapticType, {"Selection", 0}, {"Success", 1}, {"Warning", 2}, {"Failure", 3},
               {"LightImpact", 4}, {"MediumImpact", 5}, {"HeavyImpact", 6}, {"RigidImpact", 7},
               {"SoftImpact", 8})

// The five stats of a character at one stat level.
struct Stats
{
    float movementSpeed = 0.0f; // [m/s]
    int lootValue = 0;
    int maxHealth = 0;
    int strength = 0;
    int lootCapacity = 0;

    void Fields(Engine::FieldVisitor& f)
    {
        f("movementSpeed", movementSpeed);
        f("lootValue", lootValue, Engine::FieldRanges::Amount);
        f("maxHealth", maxHealth, Engine::FieldRanges::Amount);
        f("strength", strength, Engine::FieldRanges::Amount);
        f("lootCapacity", lootCapacity, Engine::FieldRanges::Count);
    }
};

} // namespace Game
