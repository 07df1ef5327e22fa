// The current level's register of units, as the shared range query reads it. The level manager
// implements IUnitRegistry over its m_units and is current while its level is loaded.
#pragma once

#include "engine/core/Ref.h"
#include "game/core/GameTypes.h"
#include "game/core/StandIns.h"

#include <cstddef>
#include <vector>

namespace Game
{

using CharacterStatus = StandIns::CharacterStatus;

// One element of a range query: the unit and its straight-line distance [m].
struct UnitHit
{
    CharacterStatus* unit = nullptr; // valid for the current call
    float distance = 0.0f;
};

class IUnitRegistry
{
public:
    virtual ~IUnitRegistry() = default;
    // Units in the order they registered; a destroyed unit reads nullptr.
    virtual std::size_t UnitCount() const = 0;
    virtual CharacterStatus* UnitAt(std::size_t index) const = 0;
    virtual CharacterType UnitTypeAt(std::size_t index) const = 0;

    // The registry of the current level; nullptr between levels.
    static IUnitRegistry* Current() { return s_current; }
    static void SetCurrent(IUnitRegistry* registry) { s_current = registry; }

private:
    static inline IUnitRegistry* s_current = nullptr;
};

// A plain list, for the stand-in level and for tests.
class UnitRegistry final : public IUnitRegistry
{
public:
    void Add(CharacterStatus* unit, CharacterType type)
    {
        m_units.push_back({Engine::Ref<CharacterStatus>(unit), type});
    }
    void Clear() { m_units.clear(); }

    std::size_t UnitCount() const override { return m_units.size(); }
    CharacterStatus* UnitAt(std::size_t index) const override { return m_units[index].unit.Get(); }
    CharacterType UnitTypeAt(std::size_t index) const override { return m_units[index].type; }

private:
    struct Entry
    {
        Engine::Ref<CharacterStatus> unit;
        CharacterType type;
    };
    std::vector<Entry> m_units;
};

} // namespace Game
