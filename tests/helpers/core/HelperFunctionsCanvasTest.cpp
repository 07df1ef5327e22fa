// HelperFunctions on the UI canvas: screen rectangles with the origin at the top, point-in-
// rectangle tests, and world points projected through the main camera onto the canvas.
#include "helpers/core/HelperFunctions.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace Engine;
using Helpers::HelperFunctions;

// A 540 x 960 screen with an overlay canvas and a 100 x 50 box 200 canvas units above the middle.
class HelperFunctionsCanvasTest : public TestSupport::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Screen::SetSizeOverride({540, 960});
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
        GameObject* boxObject = GameObject::Create("Box", canvasObject->transform());
        box = boxObject->AddComponent<RectTransform>();
        box->SetSizeDelta({100, 50});
        box->SetAnchoredPosition({0, 200});
        world->Step(1.0 / 60.0, 1.0 / 60.0);
        scale = canvas->scaleFactor();
    }
    Camera* MainCamera()
    {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({0, 0, -10});
        return go->AddComponent<Camera>();
    }

    Canvas* canvas = nullptr;
    RectTransform* box = nullptr;
    float scale = 1.0f;
};

TEST_F(HelperFunctionsCanvasTest, ShouldMeasureTheScreenRectangleFromTheTopOfTheScreen)
{
    ASSERT_GT(scale, 0.0f);
    const Helpers::ScreenRect r = HelperFunctions::GetRect(box);
    EXPECT_NEAR(r.width, 100 * scale, 1e-3f);
    EXPECT_NEAR(r.height, 50 * scale, 1e-3f);
    EXPECT_NEAR(r.x, 270 - 50 * scale, 1e-3f);
    // The box's top edge sits 200 + 25 canvas units above the middle of the screen.
    EXPECT_NEAR(r.y, 480 - 225 * scale, 1e-3f);
    const Helpers::ScreenRect none = HelperFunctions::GetRect(nullptr);
    EXPECT_EQ(none.width, 0.0f);
}

TEST_F(HelperFunctionsCanvasTest, ShouldTellWhetherAScreenPointFallsInTheRectangle)
{
    const Vec2 centre(270, 480 + 200 * scale); // bottom-left origin
    EXPECT_TRUE(HelperFunctions::IsScreenPositionInRectangleBounds(centre, box));
    EXPECT_FALSE(HelperFunctions::IsScreenPositionInRectangleBounds({270, 480}, box))
        << "the middle is below it";
    EXPECT_FALSE(HelperFunctions::IsScreenPositionInRectangleBounds(centre, nullptr));
}

TEST_F(HelperFunctionsCanvasTest, ShouldProjectAWorldPointThroughTheMainCameraOntoTheCanvas)
{
    Camera* camera = MainCamera();
    const Vec3 world0(1, 2, 0);
    const Vec3 screen = camera->WorldToScreenPoint(world0);
    const Vec3 onCanvas = HelperFunctions::WorldToCanvasSpace(canvas, world0);
    // An overlay canvas's world space is screen pixels.
    EXPECT_NEAR(onCanvas.x, screen.x, 1e-2f);
    EXPECT_NEAR(onCanvas.y, screen.y, 1e-2f);
    EXPECT_EQ(Log::Count("failed to convert worldPosition to canvas space"), 0);
}

TEST_F(HelperFunctionsCanvasTest, ShouldLogAndReturnZeroWhenTheProjectionFails)
{
    // No main camera yet.
    EXPECT_EQ(HelperFunctions::WorldToCanvasSpace(canvas, {1, 2, 3}), Vec3(0.0f));
    EXPECT_TRUE(Log::Contains("failed to convert worldPosition to canvas space. worldPosition: (1, 2, 3)",
                              LogLevel::Error));
    MainCamera();
    Log::ClearCapture();
    EXPECT_EQ(HelperFunctions::WorldToCanvasSpace(canvas, {0, 0, -20}), Vec3(0.0f)) << "behind the camera";
    EXPECT_EQ(HelperFunctions::WorldToCanvasSpace(nullptr, {0, 0, 5}), Vec3(0.0f)) << "no canvas";
    EXPECT_EQ(Log::Count("failed to convert worldPosition to canvas space"), 2);
}

} // namespace
