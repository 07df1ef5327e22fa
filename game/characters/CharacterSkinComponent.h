// CharacterSkinComponent: dresses the player in the equipped character skin from the save. Until
// skins exist nothing is equipped (index -1) and the model keeps its own look.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Ref.h"

#include <vector>

namespace Game
{
class MoverDamageColorEffect;

class CharacterSkinComponent final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("hats", hats); }
    void OnStart() override;
    void OnUpdate() override;

    int AppliedSkinIndex() const { return m_prevSkinIndex; }

    std::vector<Engine::Ref<Engine::GameObject>> hats; // each named after its skin

private:
    void Apply();

    Engine::Ref<MoverDamageColorEffect> m_effect;
    int m_prevSkinIndex = -1;
    bool m_warnedNoSkinTable = false;
};

} // namespace Game
