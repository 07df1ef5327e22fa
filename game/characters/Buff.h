// A buff as an offer window or a boost button grants it: its type and its data.
#pragma once

#include "engine/core/Fields.h"
#include "game/core/GameTypes.h"
#include "game/save/SaveData.h"

namespace Game
{

// {"value": 0.5, "timeLeft": 30}
inline void VisitValue(Engine::FieldVisitor& v, BuffData& data)
{
    v.BeginStruct();
    v("value", data.value);
    v("timeLeft", data.timeLeft);
    v.EndStruct();
}

struct Buff
{
    BuffType type = BuffType::MovementSpeed;
    BuffData data;

    void Fields(Engine::FieldVisitor& f)
    {
        f("type", type);
        f("data", data);
    }
};

} // namespace Game
