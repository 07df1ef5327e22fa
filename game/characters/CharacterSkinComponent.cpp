#include "game/characters/CharacterSkinComponent.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "game/characters/MoverDamageColorEffect.h"
#include "game/core/GameManager.h"
#include "game/save/SaveDataManager.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::CharacterSkinComponent, "CharacterSkinComponent");

void CharacterSkinComponent::OnStart()
{
    m_effect = gameObject()->GetComponentInParent<MoverDamageColorEffect>(true);
    Apply();
}

void CharacterSkinComponent::OnUpdate()
{
    Apply();
}

void CharacterSkinComponent::Apply()
{
    const SaveDataManager* save = GameManager::GetSaveDataManager();
    if (!save)
    {
        return;
    }
    const auto& equipped = save->Data().m_equippedSkins;
    const std::size_t category = 0; // character skins
    const int index = category < equipped.size() ? equipped[category] : -1;
    if (index < 0 || index == m_prevSkinIndex)
    {
        return;
    }
    m_prevSkinIndex = index;
    // The skin table (names, meshes, materials) comes with the skin system; until then an
    // equipped index has nothing to dress the model in.
    if (!m_warnedNoSkinTable)
    {
        m_warnedNoSkinTable = true;
        Engine::Log::Warning(
            "character skin {0} is equipped but there is no skin table; the default look stays", index);
    }
}

} // namespace Game
