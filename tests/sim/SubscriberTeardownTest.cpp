// A level torn down in any order never calls a destroyed subscriber: components that hold their
// subscriptions as members, on each kind of callback list the game has (a shared static callback,
// a button's click, the active-scene change and the event bus), destroyed one at a time in every
// order, with the world cleared, and with the world itself destroyed; a raiser calls every list
// from its own OnDestroy as the level goes, and the test calls them again after each step.
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/core/World.h"
#include "engine/ui/Selectable.h"
#include "helpers/events/EventManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Engine;

namespace
{

class TickEvent final : public Helpers::BaseEvent
{
public:
    static constexpr std::uint32_t ID = 0x7E57D0A1;
    TickEvent() : BaseEvent(ID) {}
};

// What the subscribers of one level share; the tests set it up before building the level.
struct Level
{
    Signal<int> shared; // as a gameplay class's static callback
    Ref<Button> button;
    Helpers::EventBus bus;
    std::set<int> destroyed; // instance ids whose OnDestroy ran
    std::vector<int> calls;  // instance ids called, in order
    int violations = 0;      // calls that reached a destroyed subscriber

    void Heard(int id)
    {
        calls.push_back(id);
        if (destroyed.count(id)) ++violations;
    }
    void RaiseAll()
    {
        shared.Invoke(1);
        if (Button* b = button.Get()) b->onClick.Invoke();
        Application::NotifyActiveSceneChanged(0, 0);
        bus.ProcessEventNow(TickEvent());
    }
};
Level* g_level = nullptr;

class Subscriber final : public Behaviour, public Helpers::IEventListener
{
public:
    void OnCreate() override
    {
        const int id = GetInstanceID();
        m_shared = g_level->shared.Subscribe([this, id](int) { Heard(id); });
        if (Button* b = g_level->button.Get()) m_click = b->onClick.Subscribe([this, id] { Heard(id); });
        m_scene = Application::ActiveSceneChanged().Subscribe([this, id](int, int) { Heard(id); });
        g_level->bus.AddListener(this, TickEvent::ID);
    }
    void OnDestroy() override { g_level->destroyed.insert(GetInstanceID()); }
    void OnEvent(const Helpers::BaseEvent&) override { Heard(GetInstanceID()); }

private:
    void Heard(int id) { g_level->Heard(id); }
    Subscription m_shared, m_click, m_scene;
};

// Calls every list while it is being destroyed, as a level's manager does on its way out.
class Raiser final : public Behaviour
{
public:
    void OnDestroy() override { g_level->RaiseAll(); }
};

struct SubscriberTeardownTest : ::testing::Test
{
    Level level;
    std::unique_ptr<World> world;
    std::vector<GameObject*> roots; // the level's roots, in the order built

    void SetUp() override
    {
        g_level = &level;
        roots.clear();
        world = std::make_unique<World>();
        // The button the subscribers listen to is in the level too, so it may go first.
        GameObject* ui = GameObject::Create("Button");
        level.button = ui->AddComponent<Button>();
        roots.push_back(ui);
        // A subscriber alone, one under a parent that subscribes too, and the raiser between.
        roots.push_back(Make("A"));
        roots.push_back(GameObject::Create("Raiser"));
        roots.back()->AddComponent<Raiser>();
        GameObject* parent = Make("B");
        Make("C", parent->transform());
        roots.push_back(parent);
        world->Step(1.0 / 60.0, 0.0);
    }
    void TearDown() override
    {
        world.reset();
        g_level = nullptr;
    }

    static GameObject* Make(const char* name, Transform* parent = nullptr)
    {
        GameObject* go = GameObject::Create(name, parent);
        go->AddComponent<Subscriber>();
        return go;
    }
};

TEST_F(SubscriberTeardownTest, ShouldNeverCallADestroyedSubscriberWhateverTheOrder)
{
    std::vector<int> order(roots.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    int orders = 0;
    do
    {
        TearDown();
        level.destroyed.clear();
        SetUp();
        std::vector<Ref<GameObject>> doomed(roots.begin(), roots.end());
        for (int index : order)
        {
            Object::DestroyImmediate(doomed[static_cast<size_t>(index)].Get());
            level.calls.clear();
            level.RaiseAll();
        }
        EXPECT_TRUE(level.calls.empty()) << "order " << orders;
        ++orders;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(orders, 24);
    EXPECT_EQ(level.violations, 0);
}

TEST_F(SubscriberTeardownTest, ShouldNeverCallADestroyedSubscriberWhenTheLevelGoesAtOnce)
{
    struct Case
    {
        const char* name;
        void (*tearDown)(SubscriberTeardownTest&);
    };
    const Case cases[] = {
        {"world cleared", [](SubscriberTeardownTest& t) { t.world->Clear(); }},
        {"each destroyed at the end of the frame",
         [](SubscriberTeardownTest& t)
         {
             for (GameObject* root : t.roots)
                 Object::Destroy(root);
             t.world->Step(1.0 / 60.0, 1.0);
         }},
        {"world destroyed", [](SubscriberTeardownTest& t) { t.world.reset(); }},
    };
    for (const Case& c : cases)
    {
        TearDown();
        level.destroyed.clear();
        SetUp();
        level.calls.clear();
        c.tearDown(*this);
        EXPECT_EQ(level.violations, 0) << c.name;
        // The raiser called the subscribers still standing, so the check above saw calls.
        EXPECT_FALSE(level.calls.empty()) << c.name;
        level.calls.clear();
        level.RaiseAll();
        EXPECT_TRUE(level.calls.empty()) << c.name;
    }
}

} // namespace
