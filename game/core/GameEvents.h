// The game's own events on the bus (Helpers' events are in helpers/events/Events.h).
// Mind the near ids 0x07E9F4C8/9/A and 0x94C2D874/5.
#pragma once

#include "helpers/events/BaseEvent.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Game
{

// A building was upgraded. Immediate.
class Event_BuildingUpgrade final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x07E9F4CA;
    Event_BuildingUpgrade(int oldUpgradeLevel = 0, int newUpgradeLevel = 0, std::string objectName = {})
        : BaseEvent(ID), oldUpgradeLevel(oldUpgradeLevel), newUpgradeLevel(newUpgradeLevel),
          objectName(std::move(objectName))
    {
    }
    int oldUpgradeLevel;
    int newUpgradeLevel;
    std::string objectName;
};

// A construction site completed. Immediate.
class Event_ConstructionFinished final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x543EA16A;
    explicit Event_ConstructionFinished(std::string name = {}) : BaseEvent(ID), name(std::move(name)) {}
    std::string name;
};

// A loot miner was upgraded (free: granted without payment). Immediate.
class Event_LootMinerUpgrade final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x07E9F4C8;
    Event_LootMinerUpgrade(int oldUpgradeLevel = 0, int newUpgradeLevel = 0, std::string objectName = {},
                           bool free = false)
        : BaseEvent(ID), oldUpgradeLevel(oldUpgradeLevel), newUpgradeLevel(newUpgradeLevel),
          objectName(std::move(objectName)), free(free)
    {
    }
    int oldUpgradeLevel;
    int newUpgradeLevel;
    std::string objectName;
    bool free;
};

// Declared for the level manager, which subscribes; nothing sends it.
class Event_PlayerExpAdded final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x94C2D874;
    explicit Event_PlayerExpAdded(int expAmount = 0) : BaseEvent(ID), expAmount(expAmount) {}
    int expAmount;
};

// A player stat was upgraded. Queued.
class Event_PlayerUpgrade final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x07E9F4C9;
    Event_PlayerUpgrade(int oldUpgradeLevel = 0, int newUpgradeLevel = 0, std::string statName = {},
                        bool free = false)
        : BaseEvent(ID), oldUpgradeLevel(oldUpgradeLevel), newUpgradeLevel(newUpgradeLevel),
          statName(std::move(statName)), free(free)
    {
    }
    int oldUpgradeLevel;
    int newUpgradeLevel;
    std::string statName;
    bool free;
};

// The shown player level rose. Queued.
class Event_PlayerLevelUp final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x94C2D875;
    Event_PlayerLevelUp(int newLevel = 0, float newExpPercentage = 0.0f)
        : BaseEvent(ID), newLevel(newLevel), newExpPercentage(newExpPercentage)
    {
    }
    int newLevel;
    float newExpPercentage;
};

} // namespace Game
