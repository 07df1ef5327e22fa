// A world with a 1080 x 1920 screen (scale factor 1), helpers to build UI objects in code and
// virtual frames fed with pointer events through the same input queue the window feeds.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace UiTest
{
using namespace Engine;

class UiFixture : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Screen::SetSizeOverride({1080, 1920});
        canvasObject = GameObject::Create("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
    }

    RectTransform* root() const { return canvas->rectTransform(); }

    // A rectangle of `size` centred at anchored position `pos` (anchors and pivot at the centre).
    RectTransform* Element(const std::string& name, Transform* parent, Vec2 pos, Vec2 size)
    {
        GameObject* go = GameObject::Create(name, parent);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    // An element with an Image (a raycast target).
    RectTransform* Panel(const std::string& name, Transform* parent, Vec2 pos, Vec2 size)
    {
        RectTransform* rt = Element(name, parent, pos, size);
        rt->gameObject()->AddComponent<Image>();
        return rt;
    }

    void Frame(std::vector<PointerEvent> pointers = {}, double dt = 1.0 / 60.0)
    {
        Input::BeginFrame(pointers, false);
        m_now += dt;
        world->Step(dt, m_now);
    }
    static PointerEvent Down(Vec2 p, int id = 0) { return {PointerEvent::Type::Down, id, p}; }
    static PointerEvent Move(Vec2 p, int id = 0) { return {PointerEvent::Type::Move, id, p}; }
    static PointerEvent Up(Vec2 p, int id = 0) { return {PointerEvent::Type::Up, id, p}; }
    // Press, then release in the next frame, at one point.
    void Tap(Vec2 p)
    {
        Frame({Down(p)});
        Frame({Up(p)});
    }

    GameObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    double m_now = 0.0;
};
} // namespace UiTest
