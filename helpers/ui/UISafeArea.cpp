// UISafeArea: the safe area applied at creation and again every frame.
#include "helpers/ui/UISafeArea.h"

#include "engine/core/Registry.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace Helpers
{

// Converts the safe area from pixels to anchor fractions. Doing so every frame picks up a rotation
// or resize without any event.
TOLLBROOK_REGISTER_COMPONENT(Helpers::UISafeArea, "UISafeArea");

void UISafeArea::OnCreate()
{
    // Stays null on an object without a RectTransform; ApplySafeArea then only records the area.
    m_transform = dynamic_cast<Engine::RectTransform*>(transform());
    ApplySafeArea(Engine::SafeArea::Get());
}

void UISafeArea::OnUpdate()
{
    ApplySafeArea(Engine::SafeArea::Get());
}

void UISafeArea::ApplySafeArea(const Engine::Rect& r)
{
    m_lastSafeArea = r;
    Engine::RectTransform* rect = m_transform.Get();
    const Engine::Vec2i screen = Engine::Screen::Size();
    // A screen without size would mean a division by zero, so the anchors keep their last values.
    if (!rect || screen.x <= 0 || screen.y <= 0)
    {
        return;
    }
    const float w = static_cast<float>(screen.x);
    const float h = static_cast<float>(screen.y);
    // On a 1000 x 2000 screen, an area at y 100 with height 1800 and full width gives anchors (0,
    // 0.05) and (1, 0.95).
    rect->SetAnchors({r.x / w, r.y / h}, {(r.x + r.width) / w, (r.y + r.height) / h});
}

} // namespace Helpers
