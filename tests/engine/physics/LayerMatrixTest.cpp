// The layer collision matrix: reading "ignoreCollisions", the shipped file, and two layers kept apart
// in the simulation.
#include "engine/core/Assets.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{
using namespace Engine;
using PhysicsTestSupport::ContactLog;
using PhysicsTestSupport::PhysicsFixture;

// Covers the layer matrix from its JSON list to its effect on bodies and triggers. Some tests
// parse a list into rows and read single bits back, while others load the matrix that the
// simulation uses, change pairs in it and watch what falls through or is held. That loaded matrix
// is shared state, so a test that needs a known start reloads it before it sets its own pairs.
class LayerMatrixTest : public PhysicsFixture
{
};

// Row a holds one bit per layer, and bit b tells whether the two collide. With b at index 9, the
// row is shifted right by 9 and its lowest bit read. Both names must exist, since the index is
// used unchecked.
bool Collide(const LayerCollisionMatrix::Rows& rows, const char* a, const char* b)
{
    return (rows[static_cast<size_t>(Layers::NameToLayer(a))] >> Layers::NameToLayer(b)) & 1u;
}

TEST_F(LayerMatrixTest, ShouldReadIgnoredPairsBothWaysAndSkipBadEntriesByName)
{
    struct Case
    {
        const char* label;
        const char* json;
        const char* errorFragment; // nullptr: no error expected
    };
    // In the list cases the faulty entry comes second, after a good pair, so they also show that
    // one bad entry doesn't cost the others.
    const Case cases[] = {
        {"no list", R"({})", nullptr},
        {"a pair", R"({"ignoreCollisions": [["Player", "Pet"]]})", nullptr},
        {"unknown layer", R"({"ignoreCollisions": [["Player", "Pet"], ["Player", "Nowhere"]]})",
         "ignoreCollisions[1]: unknown layer \"Nowhere\""},
        {"not a pair", R"({"ignoreCollisions": [["Player", "Pet"], ["Player"]]})",
         "ignoreCollisions[1]: expected a pair"},
        {"not strings", R"({"ignoreCollisions": [["Player", "Pet"], [6, 9]]})",
         "ignoreCollisions[1]: expected a pair"},
        {"not a list", R"({"ignoreCollisions": {"Player": "Enemy"}})", "ignoreCollisions: expected a list"},
    };
    for (const Case& c : cases)
    {
        LayerCollisionMatrix::Rows rows;
        std::vector<std::string> errors;
        const bool ok =
            LayerCollisionMatrix::Parse(nlohmann::json::parse(c.json), "layers.json", rows, errors);
        // A false result means that something was reported, not that the rows are unusable: they
        // are read below in either case.
        EXPECT_EQ(ok, c.errorFragment == nullptr) << c.label;
        if (c.errorFragment)
        {
            ASSERT_EQ(errors.size(), 1u) << c.label;
            EXPECT_NE(errors[0].find(c.errorFragment), std::string::npos) << c.label << ": " << errors[0];
            // Searching backwards from position 0 can only match at the start, so this is a test
            // for the prefix.
            EXPECT_EQ(errors[0].rfind("layers.json: ", 0), 0u) << "names the file: " << errors[0];
        }
        // The expectation comes from the JSON text itself: the inputs that mention Pet are those
        // with the valid pair. The others must leave Player and Pet colliding.
        const bool pairListed = std::string(c.json).find("\"Pet\"") != std::string::npos;
        EXPECT_EQ(Collide(rows, "Player", "Pet"), !pairListed) << c.label;
        EXPECT_EQ(Collide(rows, "Pet", "Player"), !pairListed) << c.label << " (the other way round)";
        EXPECT_TRUE(Collide(rows, "Player", "Enemy")) << c.label;
    }
}

TEST_F(LayerMatrixTest, ShouldTakeAStarForEveryNamedLayer)
{
    LayerCollisionMatrix::Rows rows;
    std::vector<std::string> errors;
    // The star covers the layer itself too, so two objects on NoCollision also pass through each
    // other.
    ASSERT_TRUE(
        LayerCollisionMatrix::Parse(nlohmann::json::parse(R"({"ignoreCollisions": [["NoCollision", "*"]]})"),
                                    "layers.json", rows, errors));
    for (const char* other : {"Default", "Player", "Ground", "NoCollision"})
        EXPECT_FALSE(Collide(rows, "NoCollision", other)) << other;
    EXPECT_TRUE(Collide(rows, "Default", "Ground"));
}

TEST_F(LayerMatrixTest, ShouldLoadTheShippedMatrixWithoutErrors)
{
    // Must come before Reload, so that the entries checked below stem from it and not from earlier
    // work.
    Log::ClearCapture();
    LayerCollisionMatrix::Reload();
    for (const LogEntry& e : Log::Entries())
        EXPECT_NE(e.level, LogLevel::Error) << e.text;
    const int noCollision = Layers::NameToLayer("NoCollision");
    const int ground = Layers::NameToLayer("Ground");
    ASSERT_GE(noCollision, 0);
    EXPECT_FALSE(LayerCollisionMatrix::Collides(noCollision, ground));
    EXPECT_TRUE(LayerCollisionMatrix::Collides(Layers::NameToLayer("Player"), ground));
    // Enemy projectiles fly on this layer through enemies and end on the player or the ground.
    const int enemyShots = Layers::NameToLayer("TriggerForPlayerAndMinion");
    EXPECT_FALSE(LayerCollisionMatrix::Collides(enemyShots, Layers::NameToLayer("Enemy")));
    EXPECT_TRUE(LayerCollisionMatrix::Collides(enemyShots, Layers::NameToLayer("Player")));
    EXPECT_TRUE(LayerCollisionMatrix::Collides(enemyShots, ground));
}

TEST_F(LayerMatrixTest, ShouldKeepTwoIgnoredLayersApartInTheSimulation)
{
    const int player = Layers::NameToLayer("Player");
    const int pet = Layers::NameToLayer("Pet");
    struct Case
    {
        const char* label;
        bool ignore;
    };
    for (const Case& c : {Case{"layers collide", false}, Case{"layers ignored", true}})
    {
        // The old world is destroyed before the new one is made. Assigning straight away would
        // construct the new one first, and two would exist for a moment.
        world.reset();
        world = std::make_unique<World>();
        // Reload must come before the pair is set, or it would overwrite the choice. The pair is
        // then set either way, so neither case depends on the file.
        LayerCollisionMatrix::Reload();
        Physics::IgnoreLayerCollision(player, pet, c.ignore);
        Ground(0.0f, player);
        Rigidbody* rb = BoxBody("Pet", Vec3(0, 2, 0));
        rb->gameObject()->SetLayer(pet);
        auto* log = rb->gameObject()->AddComponent<ContactLog>();
        GameObject* zone = StaticBox("Zone", Vec3(5, 0.5f, 0), Vec3(1.0f), true);
        zone->SetLayer(player);
        Steps(60);
        if (c.ignore)
        {
            EXPECT_LT(rb->position().y, -1.0f) << c.label << ": falls through the ground";
            EXPECT_TRUE(log->entries.empty()) << c.label;
        }
        else
        {
            EXPECT_NEAR(rb->position().y, 0.5f, 0.03f) << c.label;
            EXPECT_EQ(log->Count("collision enter"), 1) << c.label;
        }
        // A trigger obeys the matrix too.
        rb->transform()->SetPosition(Vec3(5, 0.5f, 0));
        // In the ignored case the body is still falling when it is moved. Without gravity and
        // speed it stays inside the zone for both steps, so a missing event can only come from the
        // matrix.
        rb->SetUseGravity(false);
        rb->SetVelocity(Vec3(0.0f));
        Steps(2);
        EXPECT_EQ(log->Count("trigger enter"), c.ignore ? 0 : 1) << c.label;
    }
}

TEST_F(LayerMatrixTest, ShouldSeparateBodiesWhenTheirLayerChangesAtRunTime)
{
    const int player = Layers::NameToLayer("Player");
    const int noCollision = Layers::NameToLayer("NoCollision");
    Ground(0.0f, player);
    Rigidbody* rb = BoxBody("Item", Vec3(0, 0.5f, 0));
    Steps(20);
    // Shows that the ground held the body before its layer changed; otherwise the fall below would
    // prove nothing.
    ASSERT_NEAR(rb->position().y, 0.5f, 0.03f);
    rb->gameObject()->SetLayer(noCollision);
    Steps(30);
    EXPECT_LT(rb->position().y, 0.0f) << "on NoCollision the ground no longer holds it";
}

TEST_F(LayerMatrixTest, ShouldFilterEachPartOfABodyByItsOwnLayer)
{
    const int player = Layers::NameToLayer("Player");
    const int pet = Layers::NameToLayer("Pet");
    Physics::IgnoreLayerCollision(player, pet);
    Ground(0.0f, player);
    // The feet reach 1.5 m below the body's origin and the ghost 2.5 m. Resting on the feet puts
    // the body at y = 1.5; if the ghost collided as well, it would stop at 2.5.
    Rigidbody* rb = Body("Body", Vec3(0, 5, 0));
    rb->SetFreezeRotation(true);
    GameObject* feet = GameObject::Create("Feet", rb->transform());
    feet->transform()->SetLocalPosition(Vec3(0, -1, 0));
    feet->AddComponent<BoxCollider>();
    GameObject* ghost = GameObject::Create("Ghost", rb->transform());
    ghost->SetLayer(pet);
    ghost->transform()->SetLocalPosition(Vec3(0, -2, 0));
    ghost->AddComponent<BoxCollider>()->SetSize(Vec3(3, 1, 3));
    Steps(150);
    // The ghost part (on Pet) sinks into the ground; the feet (on Default) carry the body.
    EXPECT_NEAR(rb->position().y, 1.5f, 0.03f);
}
} // namespace

// A layer list that can't be read costs only the collision list: the names the assets use get
// free slots (the same one each time), the engine's own keep theirs, and every pair collides.
TEST_F(LayerMatrixTest, ShouldGiveNamesFreeSlotsAndLetAllCollideWithoutALayerList)
{
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("tollbrook_nolayers_" + std::to_string(::getpid()));
    fs::create_directories(dir / "config");
    // The JSON breaks off inside a string, so it can't be parsed. The temporary stream closes at
    // the end of the statement, so the text is on disk before the reloads read it.
    std::ofstream(dir / "config" / "layers.json") << R"({"layers": {"8": "Gro)";
    const std::string saved = Assets::Root();
    Assets::SetRoot(dir.string());
    Log::ClearCapture();
    // Layers come before the matrix because the collision list refers to layers by name.
    Layers::Reload();
    LayerCollisionMatrix::Reload();
    const int ground = Layers::NameToLayer("Ground");
    const int player = Layers::NameToLayer("Player");
    EXPECT_GE(ground, 8);
    EXPECT_NE(player, ground);
    // A second lookup must find the slot given out by the first, not take another.
    EXPECT_EQ(Layers::NameToLayer("Ground"), ground);
    EXPECT_EQ(Layers::LayerToName(player), "Player");
    EXPECT_EQ(Layers::NameToLayer("UI"), Layers::UI);
    EXPECT_TRUE(LayerCollisionMatrix::Collides(player, ground));
    // One report for the two reloads together, naming the file and the line.
    EXPECT_EQ(Log::Count("config/layers.json:1:"), 1);
    // Root, layers and matrix outlive this test, so all three are put back, the root first because
    // the reloads read from it. The checks above are EXPECTs, which don't return early; a failing
    // ASSERT would skip this and leave later tests with the broken list.
    Assets::SetRoot(saved);
    Layers::Reload();
    LayerCollisionMatrix::Reload();
    fs::remove_all(dir);
}
