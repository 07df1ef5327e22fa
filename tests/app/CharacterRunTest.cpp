// Headless runs with an input script, read from the run summary: a press at frame 600, a drag of
// 120 px over ten frames, held, released at frame 880, walks the player at least 2 m away from
// the camera (up) or to its right; without input it stays where it spawned and the level has not
// started.
#include "RunTollbrook.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace
{

nlohmann::json Summary(const std::string& args)
{
    const TestSupport::ProgramResult r = TestSupport::RunTollbrook(args);
    EXPECT_EQ(r.code, 0) << r.out;
    const std::size_t start = r.out.rfind("{\"frames\"");
    if (start == std::string::npos)
    {
        ADD_FAILURE() << "no summary in\n" << r.out;
        return {};
    }
    return nlohmann::json::parse(r.out.substr(start), nullptr, false);
}

struct Walk
{
    const char* script; // "" = no input
    float dx, dz;       // at least this far [m], along x and z
};

TEST(CharacterRun, ShouldWalkThePlayerByTheScriptedJoystick)
{
    const Walk walks[] = {{"walk_up", 0.0f, 2.0f}, {"walk_right", 2.0f, 0.0f}, {"", 0.0f, 0.0f}};
    for (const Walk& w : walks)
    {
        std::string args = "run --frames 900";
        if (*w.script)
        {
            args += std::string(" --script ") + TOLLBROOK_SOURCE_DIR + "/tests/fixtures/input/" + w.script +
                    ".jsonl";
        }
        const nlohmann::json s = Summary(args);
        ASSERT_TRUE(s.is_object()) << args;
        EXPECT_EQ(s["errors"], 0) << args;
        ASSERT_TRUE(s["player"].is_object() && s["spawn"].is_object()) << args << "\n" << s.dump();
        const float dx = s["player"]["x"].get<float>() - s["spawn"]["x"].get<float>();
        const float dz = s["player"]["z"].get<float>() - s["spawn"]["z"].get<float>();
        if (*w.script)
        {
            EXPECT_EQ(s["levelStarted"], true) << args;
            // A walk that ends against a fence may slide a hair sideways.
            EXPECT_GE(dx, w.dx - 0.01f) << args;
            EXPECT_GE(dz, w.dz - 0.01f) << args;
        }
        else
        {
            EXPECT_EQ(s["levelStarted"], false);
            EXPECT_LT(std::hypot(dx, dz), 0.1f) << "stays where it spawned";
            EXPECT_NEAR(s["player"]["y"].get<float>(), s["spawn"]["y"].get<float>(), 0.1f);
        }
    }
}

} // namespace
