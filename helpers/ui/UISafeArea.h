// Keeps its rectangle on the screen's safe area (away from notches and rounded corners) by
// setting its anchors; elements placed under it follow.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace Helpers
{

class UISafeArea : public Engine::Behaviour
{
public:
    // Anchors = the safe area as fractions of the current screen [px].
    void ApplySafeArea(const Engine::Rect& safeArea);
    const Engine::Rect& LastSafeArea() const { return m_lastSafeArea; }

    void OnCreate() override;
    void OnUpdate() override;

private:
    Engine::Ref<Engine::RectTransform> m_transform;
    Engine::Rect m_lastSafeArea;
};

} // namespace Helpers
