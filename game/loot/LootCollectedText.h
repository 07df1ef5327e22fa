// LootCollectedText: the pooled world text that rises where loot is gained ("+3", "-2", "+5 EXP").
// Its DestroyTimer hands it back to its pool after its lifetime.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Renderer.h"
#include "engine/text/WorldText.h"
#include "helpers/core/ObjectHandle.h"

#include <string>

namespace Game
{

class LootCollectedText final : public Engine::Behaviour
{
public:
    static constexpr int EXPERIENCE = -1; // the loot type that marks an experience text

    // Nothing for a count of 0 or an exhausted pool.
    static LootCollectedText* Spawn(int lootType, int count, const Engine::Vec3& position,
                                    const Engine::Quat& rotation, const Engine::Color& color,
                                    float randomOffset);
    // The text a count shows: "+N" (idle-game format), "N" when negative, " EXP" after experience.
    static std::string FormatText(int lootType, int count);

    void Create(const Helpers::ObjectHandle& handle, int lootType, int count, const Engine::Color& color,
                float randomOffset);
    const std::string& Text() const;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_icon", m_icon);
        f("m_text", m_text);
    }

    Engine::Ref<Engine::SpriteRenderer> m_icon;
    Engine::Ref<Engine::WorldText> m_text;
};

} // namespace Game
