// Scene utilities: the trigger forwarder passes enter, stay and exit on (and ignores contacts
// when nobody listens), extra gravity adds its constant pull, and development aids are gone
// before any component of theirs starts.
#include "helpers/core/SceneUtilities.h"

#include "engine/core/Template.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <string>
#include <vector>

namespace
{

using namespace Engine;
using Helpers::ExtraGravity;
using Helpers::TriggerEventForwarder;
using PhysicsTestSupport::PhysicsFixture;

class SceneUtilitiesTest : public PhysicsFixture
{
protected:
    // A trigger zone at the origin and a body that falls through it.
    TriggerEventForwarder* ZoneWithFallingBody()
    {
        GameObject* zone = StaticBox("Zone", Vec3(0, 0, 0), Vec3(2.0f), true);
        BoxBody("Crate", Vec3(0, 3, 0), Vec3(0.5f));
        return zone->AddComponent<TriggerEventForwarder>();
    }
};

TEST_F(SceneUtilitiesTest, ShouldForwardEnterStayAndExitWithTheOtherCollider)
{
    TriggerEventForwarder* forwarder = ZoneWithFallingBody();
    std::vector<std::string> heard;
    auto note = [&](const char* what)
    {
        return [&heard, what](Collider* other)
        { heard.push_back(std::string(what) + " " + other->gameObject()->name()); };
    };
    Engine::Subscription enter = forwarder->OnTriggerEnterEvent.Subscribe(note("enter"));
    Engine::Subscription stay = forwarder->OnTriggerStayEvent.Subscribe(note("stay"));
    Engine::Subscription exit = forwarder->OnTriggerExitEvent.Subscribe(note("exit"));
    Steps(150);                      // 3 s: falls in and out
    std::vector<std::string> folded; // repeated stays folded into one
    for (const std::string& h : heard)
    {
        if (folded.empty() || folded.back() != h)
        {
            folded.push_back(h);
        }
    }
    EXPECT_EQ(folded, (std::vector<std::string>{"enter Crate", "stay Crate", "exit Crate"}));
}

TEST_F(SceneUtilitiesTest, ShouldIgnoreContactsWithoutSubscribers)
{
    TriggerEventForwarder* forwarder = ZoneWithFallingBody();
    Steps(150);
    EXPECT_EQ(forwarder->OnTriggerEnterEvent.Count(), 0u);
}

TEST_F(SceneUtilitiesTest, ShouldPullABodyDownHarderByItsConstantForce)
{
    Rigidbody* plain = Body("Plain", Vec3(0, 100, 0), 2.0f);
    Rigidbody* heavy = Body("Heavy", Vec3(10, 100, 0), 2.0f);
    heavy->gameObject()->AddComponent<ExtraGravity>()->m_gravity = 10.0f; // [N] on 2 kg: 5 m/s^2 more
    Steps(50);                                                            // 1 s
    const float extra = plain->velocity().y - heavy->velocity().y;
    EXPECT_NEAR(extra, 5.0f, 0.05f);
}

TEST_F(SceneUtilitiesTest, ShouldComplainOnceAboutAMissingBody)
{
    Log::ClearCapture();
    GameObject::Create("NoBody")->AddComponent<ExtraGravity>();
    Steps(5);
    EXPECT_EQ(Log::Count("ExtraGravity on NoBody: no rigid body"), 1);
}

// Notes whether its creation and start ran.
class StartRecorder final : public Behaviour
{
public:
    static inline int created = 0;
    static inline int started = 0;
    void OnCreate() override { ++created; }
    void OnStart() override { ++started; }
};

TEST_F(SceneUtilitiesTest, ShouldTakeDevelopmentAidsOutBeforeAnyOfTheirComponentsStarts)
{
    for (const char* marker : {"OnlyActiveInDebug", "OnlyActiveInEditor"})
    {
        SCOPED_TRACE(marker);
        StartRecorder::created = StartRecorder::started = 0;
        GameObject* go = GameObject::Create("DebugPanel");
        go->SetActive(false);
        go->AddComponentByName(marker);
        go->AddComponent<StartRecorder>();
        Ref<GameObject> ref(go);
        go->SetActive(true); // first activation: creation runs, marker first
        Steps(2);
        EXPECT_FALSE(ref);
        EXPECT_EQ(StartRecorder::created, 0);
        EXPECT_EQ(StartRecorder::started, 0);
    }
}

TEST_F(SceneUtilitiesTest, ShouldTakeADevelopmentAidOutOfATemplateCopy)
{
    auto t = Template::FromJson(nlohmann::json::parse(R"({"name": "Level", "children": [
        {"name": "CheatButton", "components": [{"type": "OnlyActiveInDebug"}]},
        {"name": "Tree"}]})"),
                                "level template");
    GameObject* level = Instantiate(*t);
    ASSERT_NE(level, nullptr);
    Steps(1);
    EXPECT_EQ(level->transform()->Find("CheatButton"), nullptr);
    EXPECT_NE(level->transform()->Find("Tree"), nullptr);
}

} // namespace
