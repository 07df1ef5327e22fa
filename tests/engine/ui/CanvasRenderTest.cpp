// The canvas through the real renderer (off-screen GL, Mesa llvmpipe): a small UI compared with
// a stored reference image within a tolerance — panels, a sprite, a radial fill, a masked child
// and text, the right way up.
#include "UiFixture.h"

#include "engine/core/Assets.h"
#include "engine/platform/Offscreen.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Text.h"
#include "tests/support/ReferenceImage.h"

#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

using namespace UiTest;

namespace
{
constexpr Vec2i SIZE{108, 192}; // a tenth of the reference resolution: canvas scale 0.1
const char* REFERENCE = TOLLBROOK_SOURCE_DIR "/tests/engine/ui/fixtures/canvas_108x192.png";

} // namespace

class CanvasRender : public UiFixture
{
protected:
    void SetUp() override
    {
        m_savedRoot = Assets::Root();
        Assets::SetRoot(TOLLBROOK_BINARY_DIR "/assets"); // sprites and the font
        std::string error;
        m_video = CreateOffscreenVideo(SIZE, error);
        if (!m_video) GTEST_SKIP() << "no off-screen GL here: " << error;
        UiFixture::SetUp();
        Screen::SetSizeOverride(SIZE);
        m_rs = world->GetOrCreateSystem<RenderSystem>(m_video.get());
    }
    void TearDown() override
    {
        UiFixture::TearDown();
        m_video.reset();
        Assets::SetRoot(m_savedRoot);
    }
    std::unique_ptr<VideoDevice> m_video;
    RenderSystem* m_rs = nullptr;
    std::string m_savedRoot;
};

TEST_F(CanvasRender, ShouldMatchTheReferenceImage)
{
    GameObject* camGo = GameObject::Create("Main Camera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->m_clearFlags = CameraClearFlags::SolidColor;
    cam->m_backgroundColor = {0.2f, 0.25f, 0.3f, 1};

    // A top bar, full width, red.
    GameObject* barGo = GameObject::Create("Bar", root());
    auto* bar = barGo->AddComponent<RectTransform>();
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetPivot({0.5f, 1});
    bar->SetSizeDelta({0, 300});
    barGo->AddComponent<Image>()->SetColor({0.9f, 0.2f, 0.2f, 1});
    // Text in the bar.
    GameObject* labelGo = GameObject::Create("Label", bar);
    auto* label = labelGo->AddComponent<RectTransform>();
    label->SetAnchors({0, 0}, {1, 1});
    label->SetSizeDelta({0, 0});
    auto* text = labelGo->AddComponent<Text>();
    text->SetText("UI");
    text->SetFontSize(220);
    text->SetAlignment(TextAlign::MiddleCenter);
    text->SetBold(true);
    // A three-quarter radial fill of a circle sprite, lower left.
    std::string error;
    auto circle = Sprite::LoadAsset("sprites/Circle.json", error);
    ASSERT_NE(circle, nullptr) << error;
    RectTransform* dial = Panel("Dial", root(), {-250, -500}, {400, 400});
    auto* dialImage = dial->gameObject()->GetComponent<Image>();
    dialImage->SetSprite(circle);
    dialImage->SetType(ImageType::Filled);
    dialImage->SetFillMethod(FillMethod::Radial360);
    dialImage->SetFillOrigin(2);
    dialImage->SetFillAmount(0.75f);
    dialImage->SetColor({0.3f, 0.85f, 0.35f, 1});
    // A mask on the right showing only the lower half of a yellow square.
    RectTransform* view = Element("View", root(), {250, -500}, {400, 400});
    view->gameObject()->AddComponent<RectMask>();
    Panel("Square", view, {0, -200}, {400, 400})
        ->gameObject()
        ->GetComponent<Image>()
        ->SetColor({1, 0.85f, 0.2f, 1});
    // Half-transparent white over the middle.
    Panel("Veil", root(), {0, 150}, {800, 300})
        ->gameObject()
        ->GetComponent<Image>()
        ->SetColor({1, 1, 1, 0.5f});

    Frame();
    const std::string shot = ::testing::TempDir() + "canvas_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(m_rs->SaveScreenshot(shot, error)) << error;
    TestSupport::PngImage got;
    TestSupport::ExpectMatchesReference(shot, REFERENCE, SIZE, got);
    if (HasFatalFailure()) return;
    // And a few facts that hold whatever the reference says (rows from the top).
    auto px = [&](int x, int yFromTop) { return &got.rgba[(size_t(yFromTop) * SIZE.x + size_t(x)) * 4]; };
    EXPECT_GT(px(2, 2)[0], 200) << "the red bar is at the top";
    EXPECT_LT(px(80, 156)[2], 120) << "yellow inside the mask's lower half";
    EXPECT_LT(px(80, 136)[0], 90) << "nothing of the square above the mask's middle";
    if (!HasFailure()) std::remove(shot.c_str());
}
