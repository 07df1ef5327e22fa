// The small UI of characters and combat: the floating health bar of a character, the player's death
// window with its revive offer, and the progress bar of the active unit spawner.
#pragma once

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "game/characters/CharacterStatus.h"
#include "helpers/ui/UIWindow.h"

#include <vector>

namespace Engine
{
class Button;
class Camera;
} // namespace Engine

namespace Game
{

class GameRewardedAdButtonStandIn;
class UnitSpawner;

class UIHealthBar final : public Helpers::UIElement, public ICharacterHealthBar
{
public:
    // Health over maximum as the bar shows it: in floating point, 0..1, 0 without a maximum.
    static float HealthFraction(int health, int maxHealth);

    void Create(CharacterStatus* character) override;
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnLateUpdate() override { Step(); }

    CharacterStatus* Character() const { return m_charStatus.Get(); }
    float Fill() const;

    Engine::Ref<Engine::Image> m_fillImage;
    float m_lerpSpeed = 5.0f; // share of the way per second (unscaled)

private:
    void Step();

    Engine::Ref<CharacterStatus> m_charStatus;
    Engine::Ref<Engine::Camera> m_camera;
    Engine::Vec3 m_defaultScale{1.0f};
    bool m_created = false;
};

class UIDeath final : public Helpers::UIWindow
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnCreate() override;
    void OnRVClosed(bool watched);
    void OnClickedClose();
    void StartClose(Helpers::FinalAction finalAction) override;

    Engine::Ref<GameRewardedAdButtonStandIn> m_rvButtonRevive;
    Engine::Ref<Engine::Button> m_buttonClose;

private:
    void Close();

    Engine::Subscription m_closeSubscription;
    Engine::Subscription m_revivedSubscription; // a revive by any means closes the window
};

class UISpawnTimerProgress final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override;
    void OnStart() override;
    void OnUpdate() override;

    // The fill shown: 0..1, the spawn timer's progress of the spawner shown.
    float Fill() const { return m_fill; }

    std::vector<Engine::Ref<UnitSpawner>> m_unitSpawners;
    Engine::Ref<Engine::GameObject> m_fillImageParent;
    Engine::Ref<Engine::Image> m_fillImageTimerProgress;
    // Optional bar in the level (a scaled box beside the formation rather than a canvas image): its
    // x scale is its scale when started times the fill.
    Engine::Ref<Engine::Transform> m_fillBarTimerProgress;

private:
    void ShowFill(float fill);

    float m_fill = 0.0f;
    float m_fillBarFullScaleX = 1.0f;
};

} // namespace Game
