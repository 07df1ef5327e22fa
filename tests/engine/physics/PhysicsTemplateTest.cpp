// Physics and navigation components as templates write them: fields by name, copies of live
// bodies, and a level template that both simulates and yields a navigation mesh.
#include "engine/core/Template.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavMeshSource.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

namespace
{
using namespace Engine;
using PhysicsTestSupport::PhysicsFixture;

// Goes from JSON text to running components: a template is parsed, instantiated and then checked
// through the components' getters, the simulation and the navigation mesh. Copying a live object
// is covered as well. The two error tests mark out a line: a wrong name or type yields no object,
// while a number out of range is corrected and the object still made. Both rely on the log capture
// being cleared first, since they look for messages by text.
class PhysicsTemplateTest : public PhysicsFixture
{
};

// Pill's capsule is 1.5 m high with its centre 0.75 m above the object's origin, so its foot is at
// the origin. Dropped from y = 4, the body comes to rest at y = 0.
const char* LEVEL = R"({
  "name": "Level",
  "children": [
    { "name": "Ground", "layer": "Ground", "position": [0, -0.5, 0],
      "components": [ { "type": "BoxCollider", "m_size": [20, 1, 20] } ] },
    { "name": "Rock", "position": [0, 1, 0],
      "components": [ { "type": "BoxCollider", "m_size": [2, 2, 2] },
                      { "type": "NavMeshSource", "m_area": 1 } ] },
    { "name": "Pill", "position": [5, 4, 5],
      "components": [ { "type": "Rigidbody", "m_mass": 3, "m_drag": 0.5,
                        "m_constraints": ["FreezeRotationX", "FreezeRotationZ"] },
                      { "type": "CapsuleCollider", "m_radius": 0.25, "m_height": 1.5, "m_direction": "Y",
                        "m_center": [0, 0.75, 0] } ] },
    { "name": "Pickup", "position": [-5, 0.5, -5],
      "components": [ { "type": "SphereCollider", "m_isTrigger": true, "m_radius": 1 } ] }
  ]
})";

TEST_F(PhysicsTemplateTest, ShouldBuildALevelThatSimulatesAndNavigatesFromItsTemplate)
{
    auto tpl = Template::FromJson(nlohmann::json::parse(LEVEL), "level.json");
    ASSERT_TRUE(tpl);
    GameObject* level = Instantiate(*tpl);
    ASSERT_NE(level, nullptr);
    Steps(150);
    Rigidbody* pill = level->transform()->Find("Pill")->gameObject()->GetComponent<Rigidbody>();
    ASSERT_NE(pill, nullptr);
    EXPECT_FLOAT_EQ(pill->mass(), 3.0f);
    // Constraints are a bit set; the names in the template's list are combined into one value.
    EXPECT_EQ(pill->constraints(), static_cast<uint32_t>(RigidbodyConstraint::FreezeRotationX) |
                                       static_cast<uint32_t>(RigidbodyConstraint::FreezeRotationZ));
    EXPECT_NEAR(pill->position().y, 0.0f, 0.03f) << "the capsule's foot stands on the ground";
    EXPECT_TRUE(
        level->transform()->Find("Pickup")->gameObject()->GetComponent<SphereCollider>()->isTrigger());

    NavMeshDataInstance nav = NavMesh::AddFromLevel(level, "level.json");
    ASSERT_TRUE(nav.valid());
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition(Vec3(-8, 0, -8), hit, 0.5f));
    // The query point is on the rock's top, and the ground is 2 m below, outside the radius of
    // 0.5. Only a walkable rock could give a hit.
    EXPECT_FALSE(NavMesh::SamplePosition(Vec3(0, 2, 0), hit, 0.5f))
        << "not on the rock, which is Not Walkable";
    // This fixture, unlike the navigation tests', has no clean-up of its own for the mesh, and
    // both loaded data and cache would carry over into later tests.
    NavMesh::RemoveData(nav);
    NavMesh::ClearCache();
}

TEST_F(PhysicsTemplateTest, ShouldCopyABodysSettingsWithTheObject)
{
    Rigidbody* rb = BoxBody("Original", Vec3(0, 10, 0));
    // Each value is set on the live body, not through a template, so the copy has to read the
    // object's present state.
    rb->SetMass(4.0f);
    rb->SetKinematic(true);
    rb->SetConstraints(RigidbodyConstraint::FreezePositionY);
    rb->gameObject()->GetComponent<BoxCollider>()->SetSize(Vec3(2, 1, 2));
    GameObject* copy = Instantiate(rb->gameObject());
    ASSERT_NE(copy, nullptr);
    auto* crb = copy->GetComponent<Rigidbody>();
    ASSERT_NE(crb, nullptr);
    EXPECT_FLOAT_EQ(crb->mass(), 4.0f);
    EXPECT_TRUE(crb->isKinematic());
    EXPECT_EQ(crb->constraints(), static_cast<uint32_t>(RigidbodyConstraint::FreezePositionY));
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size(), Vec3(2, 1, 2));
}

TEST_F(PhysicsTemplateTest, ShouldNameTheFieldInABrokenPhysicsTemplate)
{
    struct Case
    {
        const char* label;
        const char* component;
        const char* fragment;
    };
    const Case cases[] = {
        {"misspelt field", R"({"type": "BoxCollider", "m_sise": [1, 1, 1]})", "m_sise"},
        {"unknown lock", R"({"type": "Rigidbody", "m_constraints": ["FreezeEverything"]})",
         "FreezeEverything"},
        {"wrong type", R"({"type": "SphereCollider", "m_radius": "big"})", "m_radius"},
        {"unknown direction", R"({"type": "CapsuleCollider", "m_direction": "W"})", "m_direction"},
    };
    for (const Case& c : cases)
    {
        Log::ClearCapture();
        // The explicit array() is needed because nlohmann::json may turn a braced list into an
        // object or unwrap a single element.
        nlohmann::json j = {{"name", "Broken"},
                            {"components", nlohmann::json::array({nlohmann::json::parse(c.component)})}};
        auto tpl = Template::FromJson(j, "broken.json");
        // The fault may show while parsing or only when the object is made; a null result from
        // either is accepted.
        GameObject* go = tpl ? Instantiate(*tpl) : nullptr;
        EXPECT_EQ(go, nullptr) << c.label;
        bool named = false;
        for (const LogEntry& e : Log::Entries())
            named = named || (e.level == LogLevel::Error && e.text.find(c.fragment) != std::string::npos);
        EXPECT_TRUE(named) << c.label;
    }
}

TEST_F(PhysicsTemplateTest, ShouldRepairOutOfRangeValuesAndSaySo)
{
    Log::ClearCapture();
    const char* json = R"({"name": "Odd", "components": [
        {"type": "Rigidbody", "m_mass": -2, "m_drag": -1},
        {"type": "SphereCollider", "m_radius": -0.5}]})";
    auto tpl = Template::FromJson(nlohmann::json::parse(json), "odd.json");
    GameObject* go = Instantiate(*tpl);
    ASSERT_NE(go, nullptr);
    // The mass of -2 becomes 1, so it is replaced and not just stripped of its sign, and the drag
    // of -1 becomes 0.
    EXPECT_FLOAT_EQ(go->GetComponent<Rigidbody>()->mass(), 1.0f);
    EXPECT_FLOAT_EQ(go->GetComponent<Rigidbody>()->drag(), 0.0f);
    EXPECT_FLOAT_EQ(go->GetComponent<SphereCollider>()->radius(), 0.5f);
    EXPECT_TRUE(Log::Contains("m_mass -2 must be above 0", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("m_drag -1", LogLevel::Error));
    // The radius is reported as a warning, whereas mass and drag are errors, so a search by level
    // must tell them apart.
    EXPECT_TRUE(Log::Contains("m_radius is negative", LogLevel::Warning));
}
} // namespace
