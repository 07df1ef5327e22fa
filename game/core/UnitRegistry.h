// The current level's register of units, as the shared range query reads it. The level manager
// implements IUnitRegistry over its m_units and makes itself current while it exists
// (`Engine::Services::Set<IUnitRegistry>(this)`, cleared only if still itself).
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameTypes.h"

#include <cstddef>
#include <vector>

namespace Game
{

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
    static IUnitRegistry* Current() { return Engine::Services::Get<IUnitRegistry>(); }
    static void SetCurrent(IUnitRegistry* registry) { Engine::Services::Set<IUnitRegistry>(registry); }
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
