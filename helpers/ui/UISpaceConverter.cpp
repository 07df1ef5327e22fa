/*
 * Each frame step carries the target's world position through the main camera into the anchored
 * coordinates of this element's rect transform, which is cached on first need.
 */
#include "helpers/ui/UISpaceConverter.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UISpaceConverter, "UISpaceConverter");

void UISpaceConverter::OnStart()
{
    m_rectTransform = dynamic_cast<Engine::RectTransform*>(transform());
}

void UISpaceConverter::Follow()
{
    const Engine::Transform* target = m_target.Get();
    if (!target)
    {
        return;
    }
    // Follow is public and can be called before OnStart has filled the cache, so the lookup is
    // repeated here.
    if (!m_rectTransform)
    {
        m_rectTransform = dynamic_cast<Engine::RectTransform*>(transform());
    }
    Engine::RectTransform* rect = m_rectTransform.Get();
    Engine::Vec2 anchored(0.0f);
    if (!rect || !Engine::CanvasUtility::WorldToAnchoredPosition(Engine::Camera::main(), target->position(),
                                                                 rect, anchored))
    {
        return; // behind the camera or no camera: stay put rather than jump to a mirrored point
    }
    rect->SetAnchoredPosition(anchored + m_offsetToTarget);
    // Read back after the anchored move, so that only the depth is changed here.
    Engine::Vec3 local = rect->localPosition();
    local.z = 0.0f;
    rect->SetLocalPosition(local);
}

} // namespace Helpers
