// The id component of construction sites, loot miners and buildings: an editor-set string that is
// unique across all levels and keys the object's record in the save.
#pragma once

#include "engine/core/Component.h"

#include <string>

namespace Game
{
class UUID final : public Engine::Component
{
public:
    const std::string& ID() const { return m_UUID; }
    void SetID(std::string id) { m_UUID = std::move(id); }

    void Fields(Engine::FieldVisitor& f) override { f("m_UUID", m_UUID); }

private:
    std::string m_UUID;
};
} // namespace Game
