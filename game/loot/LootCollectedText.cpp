/*
 * Takes a text object from the game manager's pool, places it where loot was gained or lost and
 * fills in its icon, text and colour. Spawn acquires the object and calls Create, which passes the
 * same pool handle to the DestroyTimer and to the fade. As the objects are reused, Create has to
 * set the visible state again each time, including hiding an icon left over from the previous use.
 */
#include "game/loot/LootCollectedText.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"
#include "engine/text/WorldText.h"
#include "engine/ui/Sprite.h"
#include "game/core/GameManager.h"
#include "game/core/GameTypes.h"
#include "helpers/core/DestroyTimer.h"
#include "helpers/core/HelperFunctions.h"
#include "helpers/core/ObjectPool.h"
#include "helpers/ui/UIFadingText.h"

namespace Game
{

TOLLBROOK_REGISTER_COMPONENT(Game::LootCollectedText, "LootCollectedText");

// Only the plus is added here; a negative count relies on the formatter for its minus sign. An
// experience count of 5 gives "+5 EXP".
std::string LootCollectedText::FormatText(int lootType, int count)
{
    // Appended rather than `"+" + text`: GCC 12 raises a false -Wrestrict inside the standard
    // library's string code for a literal joined to a string.
    std::string text(count >= 0 ? "+" : "");
    text.append(Helpers::HelperFunctions::FormatIdleGameGold(static_cast<double>(count), true));
    if (lootType == EXPERIENCE)
    {
        text += " EXP";
    }
    return text;
}

LootCollectedText* LootCollectedText::Spawn(int lootType, int count, const Engine::Vec3& position,
                                            const Engine::Quat& rotation, const Engine::Color& color,
                                            float randomOffset)
{
    Helpers::ObjectPool* pool = GameManager::LootCollectedTextPool();
    // Tested before acquiring, so a text for a count of 0 takes no object out of the pool.
    if (count == 0 || !pool)
    {
        return nullptr;
    }
    Helpers::ObjectHandle handle = pool->AcquireObject(position, rotation);
    Engine::GameObject* go = handle.obj.Get();
    LootCollectedText* text = go ? go->GetComponent<LootCollectedText>() : nullptr;
    if (!text)
    {
        return nullptr;
    }
    text->Create(handle, lootType, count, color, randomOffset);
    return text;
}

void LootCollectedText::Create(const Helpers::ObjectHandle& handle, int lootType, int count,
                               const Engine::Color& color, float randomOffset)
{
    // The timer gets the handle before it starts, because the handle is what it gives back when
    // its time is up.
    if (auto* timer = gameObject()->GetComponent<Helpers::DestroyTimer>())
    {
        timer->CreateWithObjectHandle(handle);
        timer->StartTimer();
    }
    // A random sideways shift spreads texts spawned at one point: a randomOffset of 0.5 moves each
    // by -0.5 to 0.5.
    transform()->Translate(Engine::Vec3(Engine::Random::Range(-randomOffset, randomOffset), 0.0f, 0.0f),
                           true);
    if (Engine::SpriteRenderer* icon = m_icon.Get())
    {
        const GameManagerData& data = GameManager::Data();
        const bool real = lootType >= 0 && lootType < static_cast<int>(LootType::Count);
        // For an experience text, -1 turns into a huge index here; `real` is tested first, so that
        // index is not used. The size test covers an icon list shorter than the list of types.
        const auto index = static_cast<std::size_t>(lootType);
        const Engine::Sprite* sprite =
            real && index < data.m_lootIconsByType.size() ? data.m_lootIconsByType[index].Get() : nullptr;
        icon->gameObject()->SetActive(sprite != nullptr);
        if (sprite)
        {
            icon->SetSprite(sprite->sharedTexture(), Engine::Vec4(sprite->uvMin().x, sprite->uvMin().y,
                                                                  sprite->uvMax().x, sprite->uvMax().y));
        }
    }
    const std::string text = FormatText(lootType, count);
    if (Engine::WorldText* label = m_text.Get())
    {
        label->SetText(text);
        label->m_color = color;
    }
    // The rise and fade; the DestroyTimer, not the fade, gives the text back to its pool.
    if (auto* fading = gameObject()->GetComponent<Helpers::UIFadingText>())
    {
        fading->Create(text, 0.0f, false, handle);
    }
}

const std::string& LootCollectedText::Text() const
{
    // The result is a reference, so the empty answer needs storage that outlives the call.
    static const std::string none;
    const Engine::WorldText* label = m_text.Get();
    return label ? label->m_text : none;
}

} // namespace Game
