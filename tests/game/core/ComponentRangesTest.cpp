// Durations, counts and amounts in component fields are range-checked where the fields are
// declared: a value outside its range is clamped at load with one warning naming the file and
// the JSON path, and `assets check` reports the same.
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/core/Template.h"
#include "tests/support/CleanProcess.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;

class ComponentRangesTest : public TestSupport::WorldTest
{
};

TEST_F(ComponentRangesTest, ShouldClampOutOfRangeFieldsAtLoadWithOneWarningAndReportThemInTheCheck)
{
    struct Case
    {
        const char* type;
        const char* field;
        double value;
        double clamped;
    };
    const Case cases[] = {
        {"DestroyTimer", "m_duration", -5, 0},                      // an auto-destroy time
        {"EnemySpawner", "m_timeBetweensWaves", -1, 0},             // a wave delay
        {"ConstructionTrigger", "m_changeStateDelay", 1e12, 86400}, // a construction stage delay
        {"LootHolder", "m_maxLootCount", -3, 0},                    // a capacity
        {"ObjectPool", "m_capacity", -1, 0},                        // a pool's size
        {"ParticleSystem", "m_maxParticles", 1e7, 100000},          // a count
        {"Projectile", "m_explosionMaxDamage", -10, 0},             // a strength
    };
    const fs::path scratch = fs::temp_directory_path() / ("tollbrook_ranges_" + std::to_string(::getpid()));
    fs::create_directories(scratch / "templates");
    const std::string saved = Engine::Assets::Root();
    for (const Case& c : cases)
    {
        // Held inactive, so nothing of the component runs: only its fields are read.
        const nlohmann::json node = {
            {"name", "X"}, {"active", false}, {"components", {{{"type", c.type}, {c.field, c.value}}}}};
        std::ofstream(scratch / "templates" / "x.json") << node.dump();
        const std::string where = std::string("templates/x.json: $.components[0].") + c.field + ": ";

        Engine::Log::ClearCapture();
        Engine::Assets::SetRoot(saved);
        Engine::GameObject* x = Engine::Instantiate(*Engine::Template::FromJson(node, "templates/x.json"));
        ASSERT_NE(x, nullptr) << c.type;
        nlohmann::json read = nlohmann::json::object();
        Engine::JsonFieldWriter writer(read);
        x->Components().back()->Fields(writer);
        EXPECT_DOUBLE_EQ(read[c.field].get<double>(), c.clamped) << c.type << "." << c.field;
        EXPECT_EQ(Engine::Log::Count(where), 1) << c.type << "." << c.field;
        EXPECT_TRUE(Engine::Log::Contains("is outside", Engine::LogLevel::Warning)) << c.type;
        Engine::Object::DestroyImmediate(x);

        const auto problems = Engine::Assets::CheckAll(scratch.string());
        ASSERT_EQ(problems.size(), 1u) << c.type << ": " << ::testing::PrintToString(problems);
        EXPECT_EQ(problems[0].rfind(where, 0), 0u) << problems[0];
    }
    Engine::Assets::SetRoot(saved);
    fs::remove_all(scratch);
}

} // namespace
