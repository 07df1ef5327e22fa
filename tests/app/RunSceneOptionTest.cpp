// `run --scene N`: the UI test scene runs headless without errors (a scene the index lacks is a
// command-line error, in CliTest).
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
