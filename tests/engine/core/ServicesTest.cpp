// The world's service slots: set and cleared by their holders, "only if still me", emptied when the
// holder is freed, and gone with the world; and a stand-in's component name giving way to the real one.
#include "engine/core/Services.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/World.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Engine;

namespace
{

// A manager that holds its slot while it exists, as the game's managers do.
class ProbeManager final : public Behaviour
{
public:
    static ProbeManager* Instance() { return Services::Get<ProbeManager>(); }
    void OnCreate() override { Services::Set(this); }
    void OnDestroy() override { Services::Clear(this); }
};

// A plain object living inside a component, and an interface a component implements.
struct ProbeState
{
    int count = 0;
};
class IProbeRegistry
{
public:
    virtual ~IProbeRegistry() = default;
};
class ProbeRegistry final : public Behaviour, public IProbeRegistry
{
public:
    ProbeState state;
};

// Counts its destruction, to show a world frees what its services own.
struct OwnedProbe
{
    explicit OwnedProbe(int* destroyed) : destroyed(destroyed) {}
    ~OwnedProbe() { ++*destroyed; }
    int* destroyed;
};

TEST(Services, ShouldBeEmptiedWithTheWorldAndFreeWhatTheyOwn)
{
    int destroyed = 0;
    {
        World world;
        auto* go = GameObject::Create("Managers");
        ProbeManager* manager = go->AddComponent<ProbeManager>();
        auto* registry = go->AddComponent<ProbeRegistry>();
        Services::Set<IProbeRegistry>(registry);
        Services::Set(&registry->state, registry);
        Services::Current()->Emplace<OwnedProbe>(&destroyed);

        EXPECT_EQ(ProbeManager::Instance(), manager);
        EXPECT_EQ(Services::Get<IProbeRegistry>(), registry);
        EXPECT_EQ(Services::Get<ProbeState>(), &registry->state);
        EXPECT_NE(Services::Get<OwnedProbe>(), nullptr);
    }
    EXPECT_EQ(destroyed, 1);

    // A new world starts with empty slots, whatever the old one held.
    World next;
    EXPECT_EQ(ProbeManager::Instance(), nullptr);
    EXPECT_EQ(Services::Get<IProbeRegistry>(), nullptr);
    EXPECT_EQ(Services::Get<ProbeState>(), nullptr);
    EXPECT_EQ(Services::Get<OwnedProbe>(), nullptr);
}

TEST(Services, ShouldBeNullWithoutAWorld)
{
    EXPECT_EQ(World::Current(), nullptr);
    EXPECT_EQ(Services::Current(), nullptr);
    ProbeState state;
    Services::Set(&state); // nowhere to put it: ignored
    EXPECT_EQ(Services::Get<ProbeState>(), nullptr);
}

TEST(Services, ShouldLeaveTheSuccessorInPlaceWhenTheOldHolderGoes)
{
    World world;
    auto* oldGo = GameObject::Create("Old");
    ProbeManager* oldManager = oldGo->AddComponent<ProbeManager>();
    // The new one takes over while the old one lives to the end of the frame.
    auto* newGo = GameObject::Create("New");
    ProbeManager* newManager = newGo->AddComponent<ProbeManager>();
    EXPECT_EQ(ProbeManager::Instance(), newManager);
    Object::Destroy(oldGo);
    EXPECT_EQ(ProbeManager::Instance(), newManager);
    world.Step(1.0 / 60.0, 1.0 / 60.0);
    EXPECT_EQ(ProbeManager::Instance(), newManager);
    static_cast<void>(oldManager);
}

TEST(Services, ShouldEmptyASlotWhoseHolderIsFreedWithoutClearingIt)
{
    World world;
    auto* go = GameObject::Create("Registry");
    auto* registry = go->AddComponent<ProbeRegistry>();
    // Neither clears its slot on destruction; the interface finds its component by itself.
    Services::Set<IProbeRegistry>(registry);
    Services::Set(&registry->state, registry);
    Object::DestroyImmediate(go);
    EXPECT_EQ(Services::Get<IProbeRegistry>(), nullptr);
    EXPECT_EQ(Services::Get<ProbeState>(), nullptr);
}

template <int N> class RoleStandIn final : public Behaviour
{
};
template <int N> class RoleReal final : public Behaviour
{
};

// Registers a stand-in under its own name and the role's, and the real class before or after it.
template <int N> void CheckRoleName(bool realFirst)
{
    const std::string role = "ProbeRole" + std::to_string(N);
    const std::string own = role + "StandIn";
    ComponentRegistry::Register<RoleStandIn<N>>(own.c_str());
    if (realFirst) ComponentRegistry::Register<RoleReal<N>>(role.c_str());
    ComponentRegistry::Register<RoleStandIn<N>>(role.c_str(), true);
    if (!realFirst)
    {
        ASSERT_NE(ComponentRegistry::Find(role), nullptr);
        EXPECT_EQ(ComponentRegistry::Find(role)->type, std::type_index(typeid(RoleStandIn<N>)));
        ComponentRegistry::Register<RoleReal<N>>(role.c_str());
    }
    ASSERT_NE(ComponentRegistry::Find(role), nullptr);
    EXPECT_EQ(ComponentRegistry::Find(role)->type, std::type_index(typeid(RoleReal<N>))) << role;

    // The stand-in is still reported under its own name.
    World world;
    GameObject* go = GameObject::Create("Probe");
    EXPECT_EQ(std::string(ComponentRegistry::NameOf(*go->AddComponent<RoleStandIn<N>>())), own);
}

TEST(Services, ShouldLetARealComponentTakeTheRoleNameFromItsStandInInEitherOrder)
{
    CheckRoleName<0>(false);
    CheckRoleName<1>(true);
}

} // namespace
