// The layer check the build runs (cmake/LayerCheck.cmake): on a small tree with every kind of
// offence it fails and names each file and line; on the repository itself it passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>

namespace
{
namespace fs = std::filesystem;

// Runs the layer check script in a child CMake process and judges it by exit code and printed
// text. One helper turns a root folder into both. The fixture supplies a scratch tree, cleared
// before and after the test. The first test fills that tree with offending and allowed sources and
// looks for the report lines; the second points the same helper at the real source tree and
// expects exit code 0.
struct CheckResult
{
    // Exit code of the child, or -1 when it could not be started or did not exit normally. Since
    // -1 also differs from 0, a test that expects failure must look at the text too.
    int code;
    std::string out;
};

CheckResult RunCheck(const fs::path& root)
{
    // CMake needs the -D definition ahead of -P for the script to see it. 2>&1 folds stderr into
    // the pipe, because popen reads stdout alone and CMake prints its errors to stderr.
    const std::string cmd = std::string(TOLLBROOK_CMAKE_COMMAND) +
                            " -DTOLLBROOK_LAYER_ROOT=" + root.string() +
                            " -P " TOLLBROOK_SOURCE_DIR "/cmake/LayerCheck.cmake 2>&1";
    CheckResult r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    // Reads until fread returns 0, which lets the child finish writing before pclose waits for it.
    // The buffer has no terminating zero, hence the append by length.
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
        r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

class LayerCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's tree.
        // An earlier process may have had the same id, so leftovers are removed first.
        root = fs::temp_directory_path() / ("tollbrook-layers-" + std::to_string(::getpid()));
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void Write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((root / rel).parent_path());
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the check starts.
        std::ofstream(root / rel) << text;
    }
    fs::path root;
};

TEST_F(LayerCheckTest, ShouldNameEveryIncludeThatBreaksTheLayersAndPassTheRest)
{
    struct Case
    {
        const char* file;
        const char* text;
        const char* expected; // the line of the report; nullptr when the file is fine
    };
    const Case cases[] = {
        {"engine/core/Up.cpp", "#include \"engine/core/World.h\"\n#include \"game/core/GameManager.h\"\n",
         "engine/core/Up.cpp:2: includes \"game/core/GameManager.h\": engine/ may not include game/"},
        {"engine/render/Relative.cpp", "// spelled relative\n\n#include \"../../helpers/ui/UIManager.h\"\n",
         "engine/render/Relative.cpp:3: includes \"../../helpers/ui/UIManager.h\": engine/ may not include "
         "helpers/"},
        {"sdk/ads/Angle.h", "#pragma once\n#include <game/core/GameTypes.h>\n",
         "sdk/ads/Angle.h:2: includes \"game/core/GameTypes.h\": sdk/ may not include game/"},
        {"game/core/Tested.cpp", "#include \"tests/support/CleanProcess.h\"\n",
         "game/core/Tested.cpp:1: includes \"tests/support/CleanProcess.h\": game/ may not include tests/"},
        {"engine/audio/Borrow.cpp", "#include \"engine/physics/internal/PhysicsWorldImpl.h\"\n",
         "engine/audio/Borrow.cpp:1: includes \"engine/physics/internal/PhysicsWorldImpl.h\": the private "
         "folder of engine/physics/ is for that module and its own tests"},
        {"tests/helpers/ui/Peek.cpp", "#include \"engine/physics/internal/PhysicsWorldImpl.h\"\n",
         "tests/helpers/ui/Peek.cpp:1: includes \"engine/physics/internal/PhysicsWorldImpl.h\": the private "
         "folder of engine/physics/"},
        // Allowed: down the layers, a module's own private folder, a test of that module, libraries.
        {"game/core/Down.cpp",
         "#include \"engine/core/World.h\"\n#include \"helpers/ui/UIManager.h\"\n#include "
         "<nlohmann/json.hpp>\n",
         nullptr},
        {"engine/physics/Own.cpp", "#include \"engine/physics/internal/PhysicsWorldImpl.h\"\n", nullptr},
        {"engine/physics/internal/Sibling.h", "#include \"PhysicsWorldImpl.h\"\n", nullptr},
        {"tests/engine/physics/OwnTest.cpp", "#include \"engine/physics/internal/PhysicsWorldImpl.h\"\n",
         nullptr},
        {"app/Main.cpp", "#include \"game/core/GameManager.h\"\n#include \"engine/core/World.h\"\n", nullptr},
    };
    for (const Case& c : cases)
        Write(c.file, c.text);
    Write("engine/physics/internal/PhysicsWorldImpl.h", "#pragma once\n");

    const CheckResult r = RunCheck(root);
    EXPECT_NE(r.code, 0) << r.out;
    // Six cases carry an expected line and five are nullptr, so the total also exposes a report
    // too many.
    EXPECT_NE(r.out.find("Layer check: 6 include(s) break the layers"), std::string::npos) << r.out;
    for (const Case& c : cases)
    {
        if (c.expected)
            EXPECT_NE(r.out.find(c.expected), std::string::npos) << "missing: " << c.expected << "\n"
                                                                 << r.out;
        else
            EXPECT_EQ(r.out.find(std::string(c.file) + ":"), std::string::npos) << c.file << "\n" << r.out;
    }
}

TEST_F(LayerCheckTest, ShouldPassTheRepositoryAsItStands)
{
    const CheckResult r = RunCheck(TOLLBROOK_SOURCE_DIR);
    EXPECT_EQ(r.code, 0) << r.out;
}

} // namespace
