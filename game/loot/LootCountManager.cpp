/*
 * Keeps the HUD's loot counters in step with what the player's holder owns. The manager starts
 * from the saved counts, then each frame feeds the holder's counts to one animator per type and
 * stores the resulting text and visibility. The displays read these through the Instance service
 * and never touch the holder. A type once owned is recorded in the save data, so its counter stays
 * visible after the count falls to 0.
 */
#include "game/loot/LootCountManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Services.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/characters/CharacterStatus.h"
#include "game/core/GameManager.h"
#include "game/level/LevelManager.h"
#include "game/loot/LootHolder.h"
#include "game/save/SaveDataManager.h"
#include "helpers/core/HelperFunctions.h"

#include <fmt/format.h>

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::LootCountManager, "LootCountManager");
TOLLBROOK_REGISTER_COMPONENT(Game::LootCountDisplay, "LootCountDisplay");

LootCountManager* LootCountManager::Instance()
{
    return Engine::Services::Get<LootCountManager>();
}

// Fills every entry from the save before registering itself, so a display that finds the manager
// reads finished text. A missing save, or one with fewer types, counts as 0.
void LootCountManager::OnCreate()
{
    const SaveDataManager* save = GameManager::GetSaveDataManager();
    for (std::size_t t = 0; t < TYPE_COUNT; ++t)
    {
        double saved = 0.0;
        if (save && t < save->Data().m_lootTypeCounts.size())
        {
            saved = save->Data().m_lootTypeCounts[t];
        }
        m_lootCountAnimators[t].Reset(saved, true, m_lootCountTextAnimDuration, 0.001f);
        m_lootCountStrings[t] = Helpers::HelperFunctions::FormatIdleGameGold(saved, true);
        m_lootCountsVisible[t] = static_cast<LootType>(t) == LootType::Gold ||
                                 (save && save->IsLootTypeVisible(static_cast<LootType>(t)));
    }
    Engine::Services::Set(this);
}

void LootCountManager::OnDestroy()
{
    Engine::Services::Clear(this);
}

// The IsInitialized test matters: the holder's counts are 0 until its first frame has restored the
// saved ones, and reading them earlier would send the counters towards 0 and back.
const LootHolder* LootCountManager::Holder() const
{
    const LevelManager* level = LevelManager::Instance();
    const LootHolder* holder = level ? level->PlayerLootHolder() : nullptr;
    return holder && holder->IsInitialized() ? holder : nullptr;
}

void LootCountManager::OnUpdate()
{
    const LootHolder* holder = Holder();
    if (!holder)
    {
        return;
    }
    SaveDataManager* save = GameManager::GetSaveDataManager();
    const bool capacityOn = GameManager::Data().m_lootCapacityEnabled;
    const CharacterStatus* owner = holder->Owner();
    const int capacity = owner ? owner->GetStats().lootCapacity : 0;
    for (std::size_t t = 0; t < TYPE_COUNT; ++t)
    {
        const auto type = static_cast<LootType>(t);
        Helpers::UINumberTextAnimator& animator = m_lootCountAnimators[t];
        // The target is set before Update, and the text comes from the moving value, so a jump
        // from 10 to 20 counts through values in between.
        animator.SetTargetValue(holder->GetLootCount(type));
        animator.Update();
        std::string text = Helpers::HelperFunctions::FormatIdleGameGold(animator.CurrentValue(), true);
        if (capacityOn)
        {
            text = fmt::format("{0}/{1}", text, Helpers::HelperFunctions::FormatIdleGameGold(capacity, true));
        }
        m_lootCountStrings[t] = std::move(text);
        // Tests the target, not the animated value, so the counter appears in the same frame in
        // which the new count is read.
        if (animator.TargetValue() > 0.0 && save)
        {
            save->AddLootTypeVisible(type);
        }
        m_lootCountsVisible[t] = type == LootType::Gold || (save && save->IsLootTypeVisible(type));
    }
}

// A number outside the types, such as -1, gives an empty text instead of an index past the array.
// The reference points at an entry that OnUpdate rewrites, so copy it to keep it.
const std::string& LootCountManager::GetLootCountString(LootType lootType) const
{
    static const std::string none;
    const auto t = static_cast<std::size_t>(lootType);
    return static_cast<int>(lootType) >= 0 && t < TYPE_COUNT ? m_lootCountStrings[t] : none;
}

bool LootCountManager::IsLootCountVisible(LootType lootType) const
{
    const auto t = static_cast<std::size_t>(lootType);
    return static_cast<int>(lootType) >= 0 && t < TYPE_COUNT && m_lootCountsVisible[t];
}

// ---- display --------------------------------------------------------------------------------

void LootCountDisplay::OnStart()
{
    m_layout = gameObject()->GetComponent<Engine::LayoutElement>();
    // The designed height is remembered now, because OnUpdate overwrites preferredHeight with 0
    // while the type is hidden.
    if (const Engine::LayoutElement* layout = m_layout.Get())
    {
        m_startHeight = layout->preferredHeight;
    }
    else if (const auto* rect = dynamic_cast<const Engine::RectTransform*>(transform()))
    {
        m_startHeight = rect->sizeDelta().y;
    }
}

void LootCountDisplay::OnUpdate()
{
    const LootCountManager* counts = LootCountManager::Instance();
    if (!counts)
    {
        return;
    }
    const bool visible = counts->IsLootCountVisible(m_lootType);
    if (Engine::Text* text = m_textLootCount.Get())
    {
        text->SetText(counts->GetLootCountString(m_lootType));
    }
    if (Engine::GameObject* child = m_child.Get(); child && child->activeSelf() != visible)
    {
        child->SetActive(visible);
    }
    // A height of 0 closes the gap a hidden counter would leave in the layout.
    if (Engine::LayoutElement* layout = m_layout.Get())
    {
        layout->preferredHeight = visible ? m_startHeight : 0.0f;
    }
}

} // namespace Game
