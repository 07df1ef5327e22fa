// The program as a user runs it: exit codes and the summary line of headless runs.
#include "RunTollbrook.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <vector>

using Result = TestSupport::ProgramResult;
using TestSupport::RunTollbrook;

// Starts the program through RunTollbrook and judges it by its exit code and captured output
// alone. The tests expect 0 for success, 2 for a bad option or input script, and 1 when the
// command was understood but could not succeed: no display, faulty assets, a level or scene that
// can't be built. Tests that need broken assets build or copy a folder under the temporary
// directory and pass it as an argument or through TOLLBROOK_ASSETS_DIR. The process id in those
// names keeps test processes running side by side apart.
TEST(Cli, HeadlessRunPrintsTheSummaryAndExitsZero)
{
    const Result r = RunTollbrook("run --frames 120");
    EXPECT_EQ(r.code, 0) << r.out;
    // Pins the start of the summary line: the frame count that was asked for, then the scene.
    EXPECT_NE(r.out.find("{\"frames\":120,\"scene\":"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"errors\":"), std::string::npos);
    EXPECT_NE(r.out.find("\"warnings\":"), std::string::npos);
}

TEST(Cli, BadOptionsExitTwoWithOneLineAndHelpExitsZero)
{
    // Each entry pairs the arguments with a fragment the message must contain. The frame limit is
    // a day at 60 frames a second, 86400 x 60 = 5184000, so 5184001 is the first value past it.
    // The twenty-digit count does not fit in 64 bits and must get the same range message, not wrap
    // to a number that passes.
    const std::pair<const char*, const char*> cases[] = {
        {"run --frames many", "--frames"},
        {"run --frames -4", "--frames must be a whole number from 0 to 5184000"},
        {"run --frames 99999999999999999999", "--frames must be a whole number from 0 to 5184000"},
        {"run --frames 5184001", "(a day)"},
        {"run --frames 5 --scene 99", "--scene must be a scene index from 0 to "},
        {"run --frames 5 --scene -1", "got \"-1\""},
        {"run --frames 5 --scene two", "--scene must be a scene index from 0 to "},
        // A bare `tollbrook` takes play's options: this one fails on the value, not the option.
        {"--scene 99", "--scene must be a scene index from 0 to "},
        {"play --scene 99", "got \"99\""},
        {"run --frames 5 --level -1", "--level must be a level index of 0 or more, got \"-1\""},
        {"run --frames 5 --level first", "--level must be a level index"},
        {"run --frames 5 --screen wide", "--screen must be WIDTHxHEIGHT"},
        {"run --frames 5 --ads sometimes", "--ads"},
        {"run --frames 5 --bogus", "--bogus"},
        {"run --frames 5 --script /nonexistent/script.jsonl", "script"},
        {"run --frames 5 --script /dev/zero", "/dev/zero:1: too long"},
        {"run", "--frames is required"},
        {"run --frames 5 --record /nonexistent/dir/session.jsonl", "--record: can't write"},
        {"fly", "fly"},
    };
    for (auto& [args, fragment] : cases)
    {
        const Result r = RunTollbrook(args);
        EXPECT_EQ(r.code, 2) << args << ": " << r.out;
        EXPECT_NE(r.out.find(fragment), std::string::npos) << args << ": " << r.out;
        // A single newline in the whole output means one message and no log lines or usage text
        // around it.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << args << ": " << r.out;
    }
    // A good bare `--scene` gets as far as the window, which the headless driver can't show.
    const Result bare = RunTollbrook("--scene 0");
    // Code 1, not 2, shows that the option was accepted and that only opening the window failed.
    EXPECT_EQ(bare.code, 1) << bare.out;
    EXPECT_NE(bare.out.find("no display"), std::string::npos) << bare.out;

    const Result help = RunTollbrook("--help");
    EXPECT_EQ(help.code, 0);
    // Each command with its options.
    for (const char* word : {"play", "run", "save", "assets", "--frames", "--script", "--screenshot",
                             "--scene", "--level", "--ads", "--safe-area", "dump", "write", "check", "DIR"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word << " in\n" << help.out;
}

TEST(Cli, ScriptErrorsNameTheLine)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("tollbrook_script_" + std::to_string(::getpid()));
    {
        FILE* f = std::fopen(path.c_str(), "w");
        // The first line is good and the second is not, so the expected ":2:" shows that lines
        // count from 1 and that reading got past the first.
        std::fputs("{\"frame\":1,\"key\":\"back\"}\n{\"frame\":2,\"pointer\":\"tap\",\"x\":1,\"y\":2}\n", f);
        std::fclose(f);
    }
    const Result r = RunTollbrook("run --frames 5 --script " + path.string());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find(":2: unknown pointer action \"tap\""), std::string::npos) << r.out;
    // The checks above are EXPECTs, which carry on after a failure, so the file is removed either
    // way.
    std::filesystem::remove(path);
}

TEST(Cli, AssetsCheckPassesOnTheShippedAssets)
{
    const Result r = RunTollbrook("assets check");
    EXPECT_EQ(r.code, 0) << r.out;
}

// A folder that lacks what the game needs to start fails the check and says what is missing.
TEST(Cli, AssetsCheckFailsOnAFolderTheGameCantStartFrom)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("tollbrook_assets_" + std::to_string(::getpid()));
    // `files` holds path and text pairs to write into the folder; every fragment in `named` must
    // appear in the output.
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, const char*>> files;
        std::vector<const char*> named;
    };
    // The empty folder must have both missing files named, so the check may not stop at the first.
    // The other cases supply a game_manager.json, which leaves the scene index as the fault to
    // find.
    const Case cases[] = {
        {"empty", {}, {"scenes/index.json: missing (the scene index", "config/game_manager.json: missing"}},
        {"an index naming a missing scene",
         {{"scenes/index.json", R"({"scenes": ["scenes/boot.json"]})"}, {"config/game_manager.json", "{}"}},
         {"scenes/index.json: $.scenes[0]: no such scene \"scenes/boot.json\""}},
        {"an index naming nothing",
         {{"scenes/index.json", R"({"scenes": []})"}, {"config/game_manager.json", "{}"}},
         {"scenes/index.json: $.scenes: names no scene"}},
    };
    for (const Case& c : cases)
    {
        // Wiped for each case, so that files from the previous one can't satisfy the check.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [path, text] : c.files)
        {
            fs::create_directories((dir / path).parent_path());
            // The temporary stream closes at the end of this statement, so the text is written out
            // before the program reads it.
            std::ofstream(dir / path) << text;
        }
        const Result r = RunTollbrook("assets check " + dir.string());
        EXPECT_EQ(r.code, 1) << c.label << ": " << r.out;
        EXPECT_EQ(r.out.find("is valid"), std::string::npos) << c.label;
        for (const char* fragment : c.named)
            EXPECT_NE(r.out.find(fragment), std::string::npos) << c.label << ": " << fragment << " in\n"
                                                               << r.out;
    }
    // A path that exists but is not a directory, unlike the folders above.
    const Result notAFolder = RunTollbrook("assets check /dev/null");
    EXPECT_EQ(notAFolder.code, 1) << notAFolder.out;
    EXPECT_NE(notAFolder.out.find("/dev/null: not a folder"), std::string::npos) << notAFolder.out;
    fs::remove_all(dir);
}

// With an off-screen GL context the check compiles the shaders and names a stage source that fails.
TEST(Cli, AssetsCheckNamesAShaderSourceThatDoesNotCompile)
{
    namespace fs = std::filesystem;
    const char* shipped = std::getenv("TOLLBROOK_ASSETS_DIR");
    // The same choice of folder as in the broken-level test: the environment's if set, else the
    // build's own assets.
    const fs::path from = shipped ? fs::path(shipped) : fs::path(TOLLBROOK_BINARY_DIR) / "assets";
    const fs::path copy = fs::temp_directory_path() / ("tollbrook_cutshader_" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(from, copy, fs::copy_options::recursive);
    const fs::path frag = copy / "shaders" / "Lit.frag";
    // Half a shader is still a readable file, so the fault can only show when the source is
    // compiled.
    fs::resize_file(frag, fs::file_size(frag) / 2);
    const Result r = RunTollbrook("assets check " + copy.string());
    // Removed before the skip below, because GTEST_SKIP returns from the test and would leave the
    // copy behind.
    fs::remove_all(copy);
    // Without a GL context the shaders are not compiled, so there is no result to judge.
    if (r.out.find("not compiled (no GL context") != std::string::npos) GTEST_SKIP() << r.out;
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("shaders/Lit.frag: does not compile: "), std::string::npos) << r.out;
}

// A level or scene that can't be built is shown to the player and makes the run exit 1 with a
// line naming it, whether it is the first scene, the boot scene's switch to the main one, or a level.
TEST(Cli, ARunWhoseLevelOrSceneCantBeBuiltExitsOne)
{
    namespace fs = std::filesystem;
    // `content` replaces the text of `file` in a fresh copy of the assets; a run with `args` must
    // then print `line`.
    struct Case
    {
        const char* file;
        const char* content;
        const char* args;
        const char* line;
    };
    // Runs that must get from the boot scene to the main one have 150 frames for the switch. Those
    // with --scene 1 start in the main scene, and the broken boot scene fails at once, so 5 or 30
    // frames are enough there. Fragments ending in ":1:" expect a parse error on the file's first
    // line; the others name the JSON path or the scene.
    const Case cases[] = {
        {"levels/Level_0.json", R"({"name": "Level_0", "components": [{"type": "NoSuchPart"}]})",
         "run --frames 30 --scene 1 --ads instant",
         "error: level 0 (levels/Level_0.json) could not be built: levels/Level_0.json: "
         "$.components[0].type"},
        {"scenes/main.json", R"({"name": "Main", "objects": [{"components": [{"type": "NoSuchPart"}]}]})",
         "run --frames 150",
         "error: scene 1 (scenes/main.json) could not be built: scenes/main.json: $.objects[0]"},
        {"scenes/main.json", R"({"name": "Main", "obj)", "run --frames 150",
         "error: scene 1 (scenes/main.json) could not be built: scenes/main.json:1:"},
        {"scenes/main.json", R"({"name": "Main", "obj)", "run --frames 5 --scene 1",
         "error: scene 1 (scenes/main.json) could not be built"},
        {"scenes/boot.json", "", "run --frames 5", "error: scene 0 (scenes/boot.json) could not be built"},
        // A level file that can't be read costs that level only; the configuration, the main scene.
        {"levels/Level_0.json", R"({"name": "Lev)", "run --frames 30 --scene 1 --ads instant",
         "error: level 0 (levels/Level_0.json) could not be built: levels/Level_0.json:1:"},
        {"config/game_manager.json", "{", "run --frames 150", "m_data: config/game_manager.json:1:"},
        // Every level leaves out its broken start area and with it the player: nothing to play.
        {"templates/levels/StartArea.json", "{", "run --frames 30 --scene 1 --ads instant",
         "error: level 'Level_0(Clone)' has no active object tagged \"Player\"; it is not playable"},
    };
    const char* shipped = std::getenv("TOLLBROOK_ASSETS_DIR");
    const fs::path from = shipped ? fs::path(shipped) : fs::path(TOLLBROOK_BINARY_DIR) / "assets";
    // Copied now, because setenv may invalidate the text that getenv returned; after the loop
    // `shipped` is only tested for null.
    const std::string saved = shipped ? shipped : "";
    const fs::path copy = fs::temp_directory_path() / ("tollbrook_brokenlevel_" + std::to_string(::getpid()));
    for (const Case& c : cases)
    {
        // A fresh copy for each case, or the file broken by the previous one would still be
        // broken.
        fs::remove_all(copy);
        fs::copy(from, copy, fs::copy_options::recursive);
        // Opening the stream truncates the file, so the empty content for boot.json leaves a file
        // of zero bytes.
        std::ofstream(copy / c.file) << c.content;
        ::setenv("TOLLBROOK_ASSETS_DIR", copy.c_str(), 1);
        const Result r = RunTollbrook(c.args);
        EXPECT_EQ(r.code, 1) << c.args << " with " << c.file << "\n" << r.out;
        // The summary must still be printed: a failed build changes the exit code but does not cut
        // the run's report.
        EXPECT_NE(r.out.find(R"({"frames":)"), std::string::npos) << c.file << "\n" << r.out;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << c.file << "\n" << r.out;
    }
    // Other tests in this process read the variable or start programs that do, and the copy it
    // names is about to be deleted. If it was not set before, it is unset again, since an empty
    // value is not the same as none.
    if (shipped)
        ::setenv("TOLLBROOK_ASSETS_DIR", saved.c_str(), 1);
    else
        ::unsetenv("TOLLBROOK_ASSETS_DIR");
    fs::remove_all(copy);
}

TEST(Cli, SameSeedAndScriptGiveTheSameRun)
{
    const auto path =
        std::filesystem::temp_directory_path() / ("tollbrook_det_" + std::to_string(::getpid()));
    {
        FILE* f = std::fopen(path.c_str(), "w");
        // A press, one drag and a release at frame 80; the remaining frames of the 300 run without
        // input.
        std::fputs("{\"frame\":30,\"pointer\":\"down\",\"x\":270,\"y\":300}\n"
                   "{\"frame\":40,\"pointer\":\"move\",\"x\":300,\"y\":420}\n"
                   "{\"frame\":80,\"pointer\":\"up\",\"x\":300,\"y\":420}\n",
                   f);
        std::fclose(f);
    }
    // Seed, starting clock and input are all fixed, and instant ads answer at the first pump
    // instead of after a delay in real time.
    const std::string args =
        "run --frames 300 --seed 7 --utc-start 638000000000000000 --ads instant --script " + path.string();
    const Result a = RunTollbrook(args);
    const Result b = RunTollbrook(args);
    // Two runs that failed in the same way would also print the same text, so success is checked
    // first. The comparison covers the whole output, so nothing that varies between runs may be
    // printed.
    EXPECT_EQ(a.code, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    std::filesystem::remove(path);
}
