// `tollbrook run --screenshot` as a user runs it on a machine without a display: the render
// test scene comes out as a 540 x 960 PNG showing sky, ground and the UI button, and taking
// the screenshot changes nothing in the run's summary.
#include "engine/core/Assets.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Result
{
    int code = -1;
    std::string out;
};

Result RunTollbrook(const std::string& args)
{
    const std::string dataDir =
        (std::filesystem::temp_directory_path() / ("tollbrook_shot_" + std::to_string(::getpid()))).string();
    // No display and no driver chosen: the run must find its off-screen GL by itself.
    const std::string cmd = std::string("env -u DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ") +
                            TOLLBROOK_BINARY_DIR + "/tollbrook " + args + " --data-dir " + dataDir +
                            " 2>/dev/null";
    Result r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::filesystem::remove_all(dataDir);
    return r;
}

// The index of the render test scene in scenes/index.json, -1 when it is not listed.
int TestSceneIndex()
{
    nlohmann::json index;
    std::string error;
    if (!Engine::Assets::ReadJson("scenes/index.json", index, error)) return -1;
    const auto& list = index["scenes"];
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == "scenes/test_render.json") return int(i);
    return -1;
}
} // namespace

TEST(ScreenshotRun, WritesTheTestSceneAsA540By960PngAndLeavesTheRunAlone)
{
    const int scene = TestSceneIndex();
    ASSERT_GE(scene, 0) << "scenes/test_render.json is not in scenes/index.json";
    const std::string png = ::testing::TempDir() + "shot_" + std::to_string(::getpid()) + ".png";
    const std::string args =
        "run --scene " + std::to_string(scene) + " --frames 30 --utc-start 638000000000000000";
    const Result plain = RunTollbrook(args);
    const Result shot = RunTollbrook(args + " --screenshot " + png);
    ASSERT_EQ(shot.code, 0) << shot.out;
    EXPECT_EQ(plain.out, shot.out); // same summary line

    int w = 0, h = 0, n = 0;
    stbi_uc* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << png;
    EXPECT_EQ(w, 540);
    EXPECT_EQ(h, 960);
    const auto at = [&](int x, int y)
    { return &px[(size_t(y) * size_t(w) + size_t(x)) * 3]; }; // y from the top
    const stbi_uc* sky = at(10, 10);
    EXPECT_GT(sky[2], sky[0]) << "the top of the picture is sky blue";
    const stbi_uc* ground = at(10, 900);
    EXPECT_GT(ground[1], ground[0]) << "the bottom of the picture is green ground";
    EXPECT_GT(ground[1], ground[2]);
    const stbi_uc* button = at(150, 847);
    EXPECT_GT(button[0], 200) << "the orange Play button of the canvas";
    EXPECT_LT(button[2], 100);
    stbi_image_free(px);
    std::remove(png.c_str());
}
