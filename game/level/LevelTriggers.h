// The small components that move a level through its states: the start-fight zone with its
// button, the finish zone, the player-level gate and the arena sign.
#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Template.h"
#include "engine/physics/Collider.h"
#include "engine/text/WorldText.h"
#include "engine/ui/Selectable.h"
#include "helpers/core/Timer.h"
#include "helpers/ui/UIElement.h"

#include <string>
#include <vector>

namespace Game
{

// True for a collider of the player (its own object or the body it belongs to is tagged "Player").
bool IsPlayerCollider(const Engine::Collider* collider);

// The button that starts the fight.
class UIStartFight final : public Helpers::UIElement
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_buttonStartFight", m_buttonStartFight); }
    void OnCreate() override;

    Engine::Ref<Engine::Button> m_buttonStartFight;

private:
    Engine::Subscription m_click; // goes with this element
};

// Offers the start-fight button while the player stands in the zone outside a fight.
class TriggerStartFight final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override { f("m_uiElementTemplate", m_uiElementTemplate); }
    void OnUpdate() override;
    void OnTriggerEnter(Engine::Collider* other) override;
    void OnTriggerExit(Engine::Collider* other) override;

    UIStartFight* Element() const { return m_element.Get(); }
    // The element is open and not on its way out.
    bool IsElementShown() const;

    Engine::AssetRef<Engine::Template> m_uiElementTemplate;

private:
    void HideElement();
    Engine::Ref<UIStartFight> m_element;
};

// Completes the level a moment after the player stands in it once the fight is won.
class TriggerCompleteLevel final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnUpdate() override;
    void OnTriggerEnter(Engine::Collider* other) override { TryArm(other); }
    void OnTriggerStay(Engine::Collider* other) override { TryArm(other); }

    bool IsArmed() const { return m_timer.IsRunning() || m_timer.Elapsed(); }

    Engine::Ref<Engine::Animator> m_animator;
    std::string m_animTriggerParamName = "win";
    float m_delayCompleteLevel = 0.0f; // [s, game time]

private:
    void TryArm(Engine::Collider* other);
    Helpers::Timer m_timer;
};

// Shows or hides parts of a level by the player's level; closed while there is no experience bar.
class PlayerLevelEnabler final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;

    bool IsOpen() const;

    int m_minPlayerLevel = 2; // counted from 1
    Engine::Ref<Engine::WorldText> m_textMesh;
    std::string m_levelTextFormat = "LEVEL {0}";
    std::vector<Engine::Ref<Engine::GameObject>> m_objectsToEnable;
    std::vector<Engine::Ref<Engine::GameObject>> m_objectsToDisable;
    std::vector<Engine::Ref<Engine::Collider>> m_collidersToEnable;
    std::vector<Engine::Ref<Engine::Collider>> m_collidersToDisable;

private:
    std::vector<Engine::Ref<Engine::Collider>> m_collEnable;
    std::vector<Engine::Ref<Engine::Collider>> m_collDisable;
};

// The arena sign: the running number of the level being played.
class DungeonDisplay final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_textWorldSpaceDungeonIndex", m_textWorldSpaceDungeonIndex);
        f("m_dungeonIndexFormatString", m_dungeonIndexFormatString);
    }
    void OnStart() override { OnUpdate(); }
    void OnUpdate() override;

    Engine::Ref<Engine::WorldText> m_textWorldSpaceDungeonIndex;
    std::string m_dungeonIndexFormatString = "ARENA {0}";
};

} // namespace Game
