// Weak references: a handle names one object of one world, never whatever takes its slot later.
#include "engine/core/Ref.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;

namespace
{

// Fills a fresh world the same way each time, so the same slots are handed out in the same order.
Camera* MakeCameraScene()
{
    GameObject::Create("filler")->AddComponent<Light>();
    return GameObject::Create("camera")->AddComponent<Camera>();
}

Light* MakeLightScene()
{
    GameObject::Create("filler")->AddComponent<Light>();
    return GameObject::Create("lamp")->AddComponent<Light>();
}

TEST(RefTest, ShouldNotResolveInAWorldMadeAfterItsOwnWasDestroyed)
{
    Ref<Camera> camera;
    Ref<GameObject> object;
    {
        World a;
        Camera* c = MakeCameraScene();
        camera = c;
        object = c->gameObject();
        ASSERT_EQ(camera.Get(), c);
    }
    World b;
    Light* lamp = MakeLightScene();
    // The same slots now hold b's objects: a Light where the Camera was.
    ASSERT_EQ(lamp->GetHandle().index, camera.GetHandle().index);
    EXPECT_EQ(camera.Get(), nullptr);
    EXPECT_FALSE(camera);
    EXPECT_EQ(object.Get(), nullptr);
}

TEST(RefTest, ShouldNotResolveToAnObjectOfAnotherTypeInItsReusedSlot)
{
    World world;
    Camera* c = MakeCameraScene();
    GameObject* holder = c->gameObject();
    Ref<Camera> camera = c;
    Ref<Behaviour> asBehaviour = camera;
    Object::DestroyImmediate(c);
    Light* lamp = holder->AddComponent<Light>(); // takes the freed slot
    ASSERT_EQ(lamp->GetHandle().index, camera.GetHandle().index);
    EXPECT_EQ(camera.Get(), nullptr);
    EXPECT_EQ(asBehaviour.Get(), nullptr);
}

TEST(RefTest, ShouldResolveOnlyWhileItsOwnWorldIsCurrent)
{
    auto a = std::make_unique<World>();
    Camera* c = MakeCameraScene();
    Ref<Camera> camera = c;
    {
        World b; // now current, with objects in the same slots
        MakeLightScene();
        EXPECT_EQ(camera.Get(), nullptr);
    }
    EXPECT_EQ(camera.Get(), c); // a is current again
    a.reset();
    EXPECT_EQ(camera.Get(), nullptr);
}

} // namespace
