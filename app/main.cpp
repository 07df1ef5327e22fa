// tollbrook: the game in a window, headless runs, save-file tools and asset checks.
#include "app/SaveCommands.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonStyle.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/Runner.h"
#include "engine/render/RenderAssetChecks.h"
#include "engine/ui/Canvas.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Turns the command line into one options struct and a few raw strings, checks those strings by
// hand, then hands control to a single tool or run. Parsing only fills variables; the scene, level
// and frame numbers are kept as text and checked afterwards, so their messages can quote what was
// typed. The data folder and the launch options are set before the dispatch at the end, which
// returns straight from the chosen command. Exit code 2 means a bad command line and 1 a failed
// asset command; the save commands and the runner choose their own.
bool ParseScreen(const std::string& text, Engine::Vec2i& out)
{
    int w = 0, h = 0;
    char x = 0;
    char extra = 0;
    // Exactly three conversions means nothing follows the height: "540x960" gives 3, "540x960px"
    // gives 4 because extra takes the p, and "540x" gives 2.
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    // Both sides must lie in [16, 16384]; on a refusal out keeps its old value.
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    out = {w, h};
    return true;
}

// A whole decimal number in [min, max]; false for anything else (text, trailing junk, overflow).
bool ParseBounded(const std::string& text, int64_t min, int64_t max, int64_t& out)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars takes no leading space or plus sign, so " 5" and "+5" fail here; "12a" stops at
    // the a and fails on ptr != end.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || value < min || value > max) return false;
    out = value;
    return true;
}

// A bare `tollbrook [options]` is `tollbrook play [options]`: when the first word after the
// global --data-dir is an option (not a command or a help flag), "play" goes in front of it.
std::vector<char*> WithDefaultCommand(int argc, char** argv)
{
    // Static and writable because the returned vector keeps a plain char* to it, which must
    // outlive this call.
    static char play[] = "play";
    std::vector<char*> args(argv, argv + argc);
    int i = 1;
    // "--data-dir DIR" fills two words and "--data-dir=DIR" one. With DIR missing at the end, i
    // lands on argc + 1, so the test below has to be >= and not ==.
    while (i < argc && std::strcmp(argv[i], "--data-dir") == 0)
        i += 2;
    while (i < argc && std::strncmp(argv[i], "--data-dir=", 11) == 0)
        ++i;
    if (i >= argc) return args;
    const std::string first = argv[i];
    // `tollbrook --data-dir d --bot` becomes `tollbrook --data-dir d play --bot`. A lone "-" is no
    // option, and the help flags get no "play" in front so that they reach the app itself.
    if (first.size() > 1 && first[0] == '-' && first != "--help" && first != "-h" && first != "--help-all")
        args.insert(args.begin() + i, play);
    return args;
}

// A day of frames at 60 per second: enough for any run, and a typo can't run for ever.
constexpr int64_t MAX_FRAMES = 24LL * 60 * 60 * 60;
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Tollbrook: chop, carry, build and defend, level by level."};
    app.set_help_all_flag("--help-all", "Print help for every command");
    // Zero commands is allowed: plain `tollbrook` has no option to put "play" before, and ends in
    // RunWindow at the bottom.
    app.require_subcommand(0, 1);

    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Folder of the save file and preferences")->type_name("DIR");

    // The parser writes into this and the other bound variables by reference, so they must still
    // be alive when parse runs.
    Engine::RunOptions options;
    std::string screen = "540x960";

    CLI::App* play = app.add_subcommand("play", "Play the game in a window (the default)");
    play->add_option("--screen", screen, "Window size in pixels")->type_name("WxH");
    play->add_option("--seed", options.seed, "Random seed");
    // Kept as text: empty means not given, and the index can be checked only once the scene count
    // is known.
    std::string scene;
    play->add_option("--scene", scene, "Scene to start with, by index in scenes/index.json (default 0)")
        ->type_name("I");
    std::string level;
    play->add_option("--level", level, "Level to start with (stored as the saved level; wraps past the last)")
        ->type_name("N");

    bool bot = false;
    play->add_flag("--bot", bot, "Let the autoplayer play (through pointer events, as a finger would)");
    play->add_option("--record", options.recordPath,
                     "Write the session as an input script that `run --script` replays headless")
        ->type_name("FILE.jsonl");

    CLI::App* run = app.add_subcommand("run", "Run headless for a number of frames and print a JSON summary");
    std::string frames;
    run->add_option("--frames", frames,
                    "Frames to run (each 1/60 s), at most a day's worth; a recorded --script runs to its end")
        ->type_name("N");
    run->add_option("--script", options.scriptPath, "Input script (JSON lines)")->check(CLI::ExistingFile);
    run->add_option("--seed", options.seed, "Random seed (default 0)");
    run->add_option("--screen", screen, "Screen size in pixels (default 540x960)")->type_name("WxH");
    run->add_option("--screenshot", options.screenshotPath, "Write the last frame to this PNG")
        ->type_name("FILE");
    run->add_option("--scene", scene, "Scene to start with, by index in scenes/index.json (default 0)")
        ->type_name("I");
    run->add_option("--level", level, "Level to start with (stored as the saved level; wraps past the last)")
        ->type_name("N");
    run->add_flag("--offline", options.offline, "Start without internet reachability");
    run->add_option("--record", options.recordPath, "Write the session as an input script that replays it")
        ->type_name("FILE.jsonl");
    run->add_flag("--bot", bot, "Let the autoplayer play (through pointer events, as a finger would)");
    int64_t utcStart = 0;
    // The option itself is kept because the value 0 can't tell an absent --utc-start from a typed
    // 0, which is an error.
    CLI::Option* utcOpt =
        run->add_option("--utc-start", utcStart, "UTC at start in 100-ns ticks since 0001-01-01");
    std::string safeArea;
    run->add_option("--safe-area", safeArea,
                    "Safe area in pixels from the bottom-left (default: the whole screen)")
        ->type_name("X,Y,W,H");
    std::string ads;
    run->add_option("--ads", ads, "Ad SDK start-up: instant, never or fail")
        ->check(CLI::IsMember({"instant", "never", "fail"}));

    CLI::App* save = app.add_subcommand("save", "Save-file tools");
    // Exactly one tool must follow, which lets the dispatch below treat "not dump, not write" as
    // check.
    save->require_subcommand(1);
    std::vector<std::string> dumpArgs, writeArgs, checkArgs;
    CLI::App* dump =
        save->add_subcommand("dump", "[FILE]      Print the save file as JSON (default: the data folder's)");
    dump->add_option("FILE", dumpArgs, "Save file (default: the one in the data folder)")->expected(0, 1);
    CLI::App* write = save->add_subcommand("write", "JSON OUT    Write the save file OUT from the JSON file");
    // Both words land in writeArgs in the order typed: the JSON input first, the save file second.
    write->add_option("JSON OUT", writeArgs, "JSON input and the save file to write")
        ->expected(2)
        ->required();
    CLI::App* check = save->add_subcommand(
        "check", "[FILE]      Exit 0 when the save file loads, 1 with the reason if not");
    check->add_option("FILE", checkArgs, "Save file (default: the one in the data folder)")->expected(0, 1);

    CLI::App* assets = app.add_subcommand("assets", "Asset tools");
    assets->require_subcommand(1);
    // One variable serves both asset commands, since only one of them can be given.
    std::string assetsDir;
    CLI::App* assetsCheck =
        assets->add_subcommand("check", "[DIR]       Validate every asset; name each bad file and JSON path");
    assetsCheck->add_option("DIR", assetsDir, "Assets folder (default: the game's)");
    CLI::App* assetsFormat =
        assets->add_subcommand("format", "Rewrite every JSON asset in the house form (see assets check)");
    assetsFormat->add_option("DIR", assetsDir, "Folder (default: the game's assets)");

    // Every command takes --data-dir, before or after its name.
    for (CLI::App* sub : {play, run, dump, write, check, assetsCheck})
        sub->add_option("--data-dir", dataDir, "Folder of the save file and preferences")->type_name("DIR");

    try
    {
        std::vector<char*> args = WithDefaultCommand(argc, argv);
        app.parse(static_cast<int>(args.size()), args.data());
    }
    catch (const CLI::CallForHelp& e)
    {
        // Every command with its options, as the README promises.
        std::printf("%s", app.help("", CLI::AppFormatMode::All).c_str());
        return 0;
    }
    catch (const CLI::CallForAllHelp& e)
    {
        std::printf("%s", app.help("", CLI::AppFormatMode::All).c_str());
        return 0;
    }
    catch (const CLI::ParseError& e)
    {
        // The two help exceptions derive from ParseError as well, so their handlers must stay
        // above this one; otherwise --help would print an error and exit 2.
        std::string what = e.what();
        std::fprintf(stderr, "error: %s (see tollbrook --help)\n", what.c_str());
        return 2;
    }

    // An App tests true once its command has been parsed. A recorded script brings its own end, so
    // --frames is demanded only when there is no script.
    if (*run && frames.empty() && options.scriptPath.empty())
    {
        std::fprintf(stderr, "error: --frames is required (see tollbrook --help)\n");
        return 2;
    }
    int64_t frameCount = 0;
    // The cap works out at 24 * 60 * 60 * 60 = 5,184,000 frames; 0 is accepted.
    if (*run && !frames.empty() && !ParseBounded(frames, 0, MAX_FRAMES, frameCount))
    {
        std::fprintf(stderr, "error: --frames must be a whole number from 0 to %lld (a day), got \"%s\"\n",
                     static_cast<long long>(MAX_FRAMES), frames.c_str());
        return 2;
    }
    // With --script alone, options.frames is left untouched instead of being set to 0.
    if (!frames.empty()) options.frames = frameCount;
    // Records which options were typed, as the values can't show it: a typed 540x960 equals the
    // default. Each name in the list must exist on both commands, because count throws for an
    // option it doesn't know.
    for (CLI::App* sub : {play, run})
        for (const char* name : {"seed", "screen", "scene"})
            if (sub->count(std::string("--") + name) > 0) options.given.insert(name);
    if (!dataDir.empty()) Engine::Application::SetDataDir(dataDir);
    if (!scene.empty())
    {
        const int count = Engine::SceneManager::SceneCount();
        int64_t index = 0;
        // Handled apart from the range check, whose message would otherwise offer "0 to -1".
        if (count <= 0)
        {
            std::fprintf(stderr, "error: --scene: %s/scenes/index.json names no scene\n",
                         Engine::Assets::Root().c_str());
            return 2;
        }
        // With three scenes the valid indexes are 0 to 2. The upper bound comes from an int, so
        // the cast below loses nothing.
        if (!ParseBounded(scene, 0, count - 1, index))
        {
            std::fprintf(stderr, "error: --scene must be a scene index from 0 to %d, got \"%s\"\n", count - 1,
                         scene.c_str());
            return 2;
        }
        options.firstScene = static_cast<int>(index);
    }
    // Runs whichever command was given; without --screen the default passes.
    if (!ParseScreen(screen, options.screen))
    {
        std::fprintf(stderr, "error: --screen must be WIDTHxHEIGHT in pixels, e.g. 540x960 (got \"%s\")\n",
                     screen.c_str());
        return 2;
    }
    if (*utcOpt)
    {
        if (utcStart <= 0 || utcStart > 3155378975999999999LL)
        {
            std::fprintf(stderr, "error: --utc-start must be between 1 and 3155378975999999999 ticks\n");
            return 2;
        }
        options.utcStartTicks = utcStart;
    }
    if (!ads.empty()) Engine::LaunchOptions::Set("ads", ads);
    if (bot) Engine::LaunchOptions::Set("bot", "1");
    if (!level.empty())
    {
        // The number of levels is not checked here, as a value past the last one wraps. Going
        // through a number also tidies the text: "007" is stored as "7".
        int64_t index = 0;
        if (!ParseBounded(level, 0, INT32_MAX, index))
        {
            std::fprintf(stderr, "error: --level must be a level index of 0 or more, got \"%s\"\n",
                         level.c_str());
            return 2;
        }
        Engine::LaunchOptions::Set("level", std::to_string(index));
    }
    if (!safeArea.empty())
    {
        // Parsing only tests the text: area is dropped, and the launch option carries the string
        // as typed.
        Engine::Rect area;
        if (!Engine::SafeArea::Parse(safeArea, area))
        {
            std::fprintf(stderr, "error: --safe-area must be X,Y,WIDTH,HEIGHT in pixels (got \"%s\")\n",
                         safeArea.c_str());
            return 2;
        }
        Engine::LaunchOptions::Set("safe-area", safeArea);
    }

    if (*run) return Engine::Runner::RunHeadless(options);
    if (*save)
    {
        if (*dump) return RunSaveCommand("dump", dumpArgs, dataDir);
        if (*write) return RunSaveCommand("write", writeArgs, dataDir);
        return RunSaveCommand("check", checkArgs, dataDir);
    }
    if (*assets)
    {
        const std::string root = assetsDir.empty() ? Engine::Assets::Root() : assetsDir;
        if (*assetsFormat)
        {
            // `format` passes true and `check` passes false to the same tree walk; in both, a
            // returned problem makes the exit code 1.
            const auto problems = Engine::JsonStyle::FormatTree(root, true);
            for (const auto& p : problems)
                std::fprintf(stderr, "%s\n", p.c_str());
            return problems.empty() ? 0 : 1;
        }
        std::string noGl;
        // Having no GL context only prints a note: it adds nothing to problems, so the check can
        // still exit 0. The call comes before CheckAll, and StopCompilingShaders after it, so that
        // shaders can be compiled while the assets are read.
        if (!Engine::RenderAssetChecks::CompileShaders(noGl))
            std::fprintf(stderr,
                         "assets check: shader sources are read but not compiled (no GL context: %s)\n",
                         noGl.c_str());
        // The problems from all three sources are gathered before printing, so one run reports
        // them together: required files, then the assets, then the JSON form.
        auto problems = Engine::Assets::CheckRequired(root);
        for (std::string& p : Engine::Assets::CheckAll(root))
            problems.push_back(std::move(p));
        Engine::RenderAssetChecks::StopCompilingShaders();
        for (const auto& p : Engine::JsonStyle::FormatTree(root, false))
            problems.push_back(p);
        for (const auto& p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
        if (!problems.empty())
        {
            std::fprintf(stderr, "assets check: %zu problem(s) in %s\n", problems.size(), root.c_str());
            return 1;
        }
        std::printf("assets check: %s is valid\n", root.c_str());
        return 0;
    }
    // Reached by play and by a command line with no command, the two cases left.
    return Engine::Runner::RunWindow(options);
}
