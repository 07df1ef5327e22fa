// `run --scene N`: the UI test scene runs headless without errors; a scene the index lacks is a
// failed start, and a negative index a command-line error.
#include "RunTollbrook.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using SceneRun = TestSupport::ProgramResult;

static SceneRun RunScene(const std::string& args)
{
    return TestSupport::RunTollbrook(args);
}

TEST(RunSceneOption, UITestSceneRunsWithoutErrors)
{
    const SceneRun r = RunScene("run --frames 90 --scene 2");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("\"scene\":2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"errors\":0"), std::string::npos) << r.out;
}

TEST(RunSceneOption, MissingOrNegativeSceneIsRefused)
{
    const SceneRun missing = RunScene("run --frames 5 --scene 99");
    EXPECT_EQ(missing.code, 1) << missing.out;
    EXPECT_NE(missing.out.find("can't load scene 99"), std::string::npos) << missing.out;
    const SceneRun negative = RunScene("run --frames 5 --scene -1");
    EXPECT_EQ(negative.code, 2) << negative.out;
    EXPECT_NE(negative.out.find("--scene"), std::string::npos) << negative.out;
}
