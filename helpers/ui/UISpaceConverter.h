// UISpaceConverter: keeps a UI element over a world object. After each frame's updates the target's
// position, as the main camera sees it, is carried into the canvas and the element is put there,
// shifted by an offset [canvas units], at depth 0. Without a target (or with the target behind the
// camera) the element stays where it is.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace Engine
{
class Canvas;
class RectTransform;
} // namespace Engine

namespace Helpers
{

class UISpaceConverter final : public Engine::Behaviour
{
public:
    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_target", m_target);
        f("m_offsetToTarget", m_offsetToTarget);
        f("m_canvas", m_canvas);
    }
    void OnStart() override;
    void OnLateUpdate() override { Follow(); }

    // Puts the element over the target now (its owner calls this when it sets the target).
    void Follow();

    Engine::Ref<Engine::Transform> m_target;
    Engine::Vec2 m_offsetToTarget{0.0f};
    Engine::Ref<Engine::Canvas> m_canvas;

private:
    Engine::Ref<Engine::RectTransform> m_rectTransform;
};

} // namespace Helpers
