// Render-list building: instanced batching by mesh and material state, translucent sorting,
// layer masks and frustum culling. CPU only: no GL needed.
#include "engine/render/RenderList.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace
{
// The function-local static builds the shader once, so the materials made from it hold the same
// Shader object and differ only in their property values. That leaves colour and _Glow as the
// things a test varies.
std::shared_ptr<Shader> TestShader()
{
    static auto s = Shader::FromSource("test", "void main(){}", "void main(){}",
                                       {{"_Color", ShaderProperty::Type::Color, Vec4(1)},
                                        {"_MainTex", ShaderProperty::Type::Texture},
                                        {"_Glow", ShaderProperty::Type::Float}});
    return s;
}

// SetUp runs after the members are constructed, so the world already exists when the camera object
// is created. m_camera is a plain pointer to a component of that object, not an owner.
class RenderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Screen::SetSizeOverride({540, 960});
        GameObject* go = GameObject::Create("Camera");
        // The camera keeps its default rotation and looks along +z, so a larger z is farther away
        // and anything below -20 is behind it.
        go->transform()->SetPosition({0, 0, -20});
        m_camera = go->AddComponent<Camera>();
    }

    // The material is assigned as shared, so things added with the same m refer to one Material
    // until a test calls material() on the returned renderer.
    MeshRenderer* Add(PrimitiveType type, const std::shared_ptr<Material>& m, Vec3 pos, int layer = 0)
    {
        GameObject* go = GameObject::Create("Thing");
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        go->AddComponent<MeshFilter>()->SetPrimitive(type);
        MeshRenderer* r = go->AddComponent<MeshRenderer>();
        r->SetSharedMaterial(m);
        return r;
    }

    // Each call starts from an empty list and reads the current renderers, so a change to a
    // material, mask or renderer shows up in the next call.
    RenderList Build()
    {
        RenderList list;
        list.Build(RenderView::FromCamera(*m_camera), RenderSystem::Get()->Renderers());
        return list;
    }

    TestSupport::CleanProcess m_clean; // before the world, so it outlives it
    World m_world;
    Camera* m_camera = nullptr;
};
} // namespace

TEST_F(RenderListTest, SameMeshAndMaterialStateShareOneInstancedBatch)
{
    auto red = std::make_shared<Material>(TestShader());
    auto blue = std::make_shared<Material>(TestShader());
    blue->SetColor({0, 0, 1, 1});
    // Two rows of five: i = 7 gives x = 7 % 5 - 2 = 0 and y = 7 / 5 = 1.
    for (int i = 0; i < 10; ++i)
        Add(PrimitiveType::Cube, red, {float(i % 5) - 2, float(i / 5), 0});
    // A different colour is per-instance data: the blue cubes join the same batch.
    for (int i = 0; i < 4; ++i)
        Add(PrimitiveType::Cube, blue, {float(i), -2, 0});
    // Instances of the renderer's own material with a tint still batch.
    Add(PrimitiveType::Cube, red, {3, 3, 0})->material()->SetColor({0, 1, 0, 1});
    Add(PrimitiveType::Sphere, red, {0, 3, 0});

    const RenderList list = Build();
    ASSERT_EQ(list.batches.size(), 2u);
    // The order of the batches is not assumed. Comparing mesh pointers works because the primitive
    // mesh is one shared object; the cubes add up to 10 + 4 + 1 = 15.
    size_t cubes = 0, spheres = 0;
    for (const DrawBatch& b : list.batches)
        (b.mesh == Mesh::Primitive(PrimitiveType::Cube).get() ? cubes : spheres) += b.instanceCount;
    EXPECT_EQ(cubes, 15u);
    EXPECT_EQ(spheres, 1u);
    // Each instance carries its own colour.
    int blues = 0;
    // The comparison adds 0 or 1. Exact equality is fine here because 0 and 1 are stored exactly
    // in a float.
    for (const MeshInstance& i : list.instances)
        blues += i.color == Vec4(0, 0, 1, 1);
    EXPECT_EQ(blues, 4);
}

TEST_F(RenderListTest, OtherPropertyValuesSplitBatches)
{
    auto a = std::make_shared<Material>(TestShader());
    auto b = std::make_shared<Material>(TestShader());
    b->SetFloat("_Glow", 2.0f);
    Add(PrimitiveType::Cube, a, {0, 0, 0});
    Add(PrimitiveType::Cube, b, {1, 0, 0});
    // The second cube of a comes after b's, yet two batches are expected, not three: grouping must
    // not depend on the order of adding.
    Add(PrimitiveType::Cube, a, {2, 0, 0});
    EXPECT_EQ(Build().batches.size(), 2u);
    b->SetFloat("_Glow", 0.0f); // back to a's values (the default is also 0, but it is set)
    a->SetFloat("_Glow", 0.0f);
    EXPECT_EQ(Build().batches.size(), 1u);
}

TEST_F(RenderListTest, FadedMaterialsDrawAfterOpaqueOnesFarthestFirst)
{
    auto solid = std::make_shared<Material>(TestShader());
    MeshRenderer* near = Add(PrimitiveType::Cube, solid, {0, 0, -5});
    MeshRenderer* far = Add(PrimitiveType::Cube, solid, {0, 0, 10});
    MeshRenderer* mid = Add(PrimitiveType::Cube, solid, {0, 0, 2});
    Add(PrimitiveType::Cube, solid, {1, 0, 0});
    // material() gives each renderer its own copy, so the alpha of 0.5 stays off the shared
    // material and the fourth cube remains opaque. The adding order near, far, mid is neither the
    // expected order nor its reverse, so only real sorting passes.
    for (MeshRenderer* r : {near, far, mid})
        r->material()->SetColor({1, 1, 1, 0.5f});
    EXPECT_TRUE(near->material()->IsTransparent());
    EXPECT_FALSE(solid->IsTransparent());

    const RenderList list = Build();
    ASSERT_EQ(list.batches.size(), 2u); // the opaque cube, then one run of the three translucent ones
    EXPECT_EQ(list.batches[0].queue, Shader::QUEUE_OPAQUE);
    const DrawBatch& t = list.batches[1];
    EXPECT_EQ(t.queue, Shader::QUEUE_TRANSPARENT);
    // Batches index into one common instance array, so the count is asserted before reading
    // firstInstance + 2. model[3] is the translation column, and its z is the cube's world z.
    ASSERT_EQ(t.instanceCount, 3u);
    // Back to front: z 10, then 2, then -5.
    EXPECT_FLOAT_EQ(list.instances[t.firstInstance + 0].model[3].z, 10.0f);
    EXPECT_FLOAT_EQ(list.instances[t.firstInstance + 1].model[3].z, 2.0f);
    EXPECT_FLOAT_EQ(list.instances[t.firstInstance + 2].model[3].z, -5.0f);
}

TEST_F(RenderListTest, CullingMaskAndFrustumLeaveThingsOut)
{
    auto m = std::make_shared<Material>(TestShader());
    Add(PrimitiveType::Cube, m, {0, 0, 0}, 0);
    Add(PrimitiveType::Cube, m, {1, 0, 0}, 5); // UI layer
    Add(PrimitiveType::Cube, m, {0, 0, -30});  // behind the camera
    Add(PrimitiveType::Cube, m, {500, 0, 0});  // far off to the side
    MeshRenderer* off = Add(PrimitiveType::Cube, m, {2, 0, 0});
    off->SetEnabled(false);

    // Clears bit 5 and leaves the other layers visible.
    m_camera->m_cullingMask = LayerMask(~(1u << 5));
    RenderList list = Build();
    ASSERT_EQ(list.batches.size(), 1u);
    EXPECT_EQ(list.batches[0].instanceCount, 1u);
    // Only the two cubes outside the frustum count as culled; the masked layer and the disabled
    // renderer are left out without being counted.
    EXPECT_EQ(list.culled, 2u);

    m_camera->m_cullingMask = LayerMask::Everything();
    // The layer 5 cube joins the one at the origin; the other three stay out.
    EXPECT_EQ(Build().instances.size(), 2u);
}

TEST(NullRenderer, KeepsItsListsDrawsNothingAndRefusesScreenshots)
{
    World world;
    RenderSystem* rs = world.GetOrCreateSystem<RenderSystem>(); // headless: no video device
    GameObject* go = GameObject::Create("Thing");
    go->AddComponent<MeshFilter>()->SetPrimitive(PrimitiveType::Cube);
    MeshRenderer* r = go->AddComponent<MeshRenderer>();
    GameObject::Create("Camera")->AddComponent<Camera>();
    // Components are listed as soon as they are added, before any frame has run.
    EXPECT_EQ(rs->Renderers().size(), 1u);
    EXPECT_EQ(rs->Cameras().size(), 1u);
    rs->SetAutoRender(true);
    world.Step(1.0 / 60.0, 1.0 / 60.0); // the render phase runs and draws nothing
    // Covers the direct call as well as the automatic one inside Step; neither may count a frame.
    rs->Render();
    EXPECT_EQ(rs->RenderedFrames(), 0);
    EXPECT_EQ(rs->LastFrameStats().drawCalls, 0);
    std::string error;
    EXPECT_FALSE(rs->SaveScreenshot(::testing::TempDir() + "none.png", error));
    EXPECT_NE(error.find("no video device"), std::string::npos) << error;
    // Disabled and destroyed renderers leave the lists.
    r->SetEnabled(false);
    EXPECT_TRUE(rs->Renderers().empty());
    // Enabled again so that the destruction removes a listed renderer, not one already gone.
    r->SetEnabled(true);
    Object::DestroyImmediate(go);
    EXPECT_TRUE(rs->Renderers().empty());
}
