// tollbrook: the game in a window, headless runs, save-file tools and asset checks.
#include "app/SaveCommands.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/JsonStyle.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Time.h"
#include "engine/platform/Runner.h"
#include "engine/ui/Canvas.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool ParseScreen(const std::string& text, Engine::Vec2i& out)
{
    int w = 0, h = 0;
    char x = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X'))
        return false;
    if (w < 16 || h < 16 || w > 16384 || h > 16384) return false;
    out = {w, h};
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Tollbrook: chop, carry, build and defend, level by level."};
    app.set_help_all_flag("--help-all", "Print help for every command");
    app.require_subcommand(0, 1);

    std::string dataDir;
    app.add_option("--data-dir", dataDir, "Folder of the save file and preferences")->type_name("DIR");

    Engine::RunOptions options;
    std::string screen = "540x960";

    CLI::App* play = app.add_subcommand("play", "Play the game in a window (the default)");
    play->add_option("--screen", screen, "Window size in pixels")->type_name("WxH");
    play->add_option("--seed", options.seed, "Random seed");
    play->add_option("--scene", options.firstScene,
                     "Scene to start with, by index in scenes/index.json (default 0)")
        ->check(CLI::NonNegativeNumber);

    CLI::App* run = app.add_subcommand("run", "Run headless for a number of frames and print a JSON summary");
    run->add_option("--frames", options.frames, "Frames to run (each 1/60 s)")->required();
    run->add_option("--script", options.scriptPath, "Input script (JSON lines)")->check(CLI::ExistingFile);
    run->add_option("--seed", options.seed, "Random seed (default 0)");
    run->add_option("--screen", screen, "Screen size in pixels (default 540x960)")->type_name("WxH");
    run->add_option("--screenshot", options.screenshotPath, "Write the last frame to this PNG")
        ->type_name("FILE");
    run->add_option("--scene", options.firstScene,
                    "Scene to start with, by index in scenes/index.json (default 0)")
        ->check(CLI::NonNegativeNumber);
    run->add_flag("--offline", options.offline, "Start without internet reachability");
    int64_t utcStart = 0;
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
    save->require_subcommand(1);
    std::vector<std::string> dumpArgs, writeArgs, checkArgs;
    CLI::App* dump = save->add_subcommand("dump", "Print the save file as JSON");
    dump->add_option("FILE", dumpArgs, "Save file (default: the one in the data folder)")->expected(0, 1);
    CLI::App* write = save->add_subcommand("write", "Write a save file from JSON");
    write->add_option("JSON OUT", writeArgs, "JSON input and the save file to write")
        ->expected(2)
        ->required();
    CLI::App* check =
        save->add_subcommand("check", "Exit 0 when the save file loads, 1 with the reason if not");
    check->add_option("FILE", checkArgs, "Save file (default: the one in the data folder)")->expected(0, 1);

    CLI::App* assets = app.add_subcommand("assets", "Asset tools");
    assets->require_subcommand(1);
    std::string assetsDir;
    CLI::App* assetsCheck =
        assets->add_subcommand("check", "Validate every asset; name each bad file and path");
    assetsCheck->add_option("DIR", assetsDir, "Assets folder (default: the game's)");
    CLI::App* assetsFormat =
        assets->add_subcommand("format", "Rewrite every JSON asset in the house form (see assets check)");
    assetsFormat->add_option("DIR", assetsDir, "Folder (default: the game's assets)");

    // Every command takes --data-dir, before or after its name.
    for (CLI::App* sub : {play, run, dump, write, check, assetsCheck})
        sub->add_option("--data-dir", dataDir, "Folder of the save file and preferences")->type_name("DIR");

    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp& e)
    {
        std::printf("%s", app.help().c_str());
        return 0;
    }
    catch (const CLI::CallForAllHelp& e)
    {
        std::printf("%s", app.help("", CLI::AppFormatMode::All).c_str());
        return 0;
    }
    catch (const CLI::ParseError& e)
    {
        std::string what = e.what();
        std::fprintf(stderr, "error: %s (see tollbrook --help)\n", what.c_str());
        return 2;
    }

    if (options.frames < 0)
    {
        std::fprintf(stderr, "error: --frames must be 0 or more (got %lld)\n",
                     static_cast<long long>(options.frames));
        return 2;
    }
    if (!dataDir.empty()) Engine::Application::SetDataDir(dataDir);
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
    if (!safeArea.empty())
    {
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
            const auto problems = Engine::JsonStyle::FormatTree(root, true);
            for (const auto& p : problems)
                std::fprintf(stderr, "%s\n", p.c_str());
            return problems.empty() ? 0 : 1;
        }
        auto problems = Engine::Assets::CheckAll(root);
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
    return Engine::Runner::RunWindow(options);
}
