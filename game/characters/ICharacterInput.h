// The one input component of a character: which way it wants to go. The movement asks for the
// direction every physics step; UpdateInput is the input's own frame step (the AI inputs decide
// there).
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace Game
{

class ICharacterInput : public Engine::Behaviour
{
public:
    // Planar direction: x = world X, y = world Z; length 0 stands still, up to 1 scales the drive.
    virtual Engine::Vec2 GetInputVector() = 0;
    virtual void UpdateInput() {}

    void OnUpdate() override { UpdateInput(); }
};

} // namespace Game
