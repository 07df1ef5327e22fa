// The save commands on the process's standard streams.
#include "app/SaveCommands.h"

#include "engine/core/Application.h"
#include "game/save/SaveTool.h"

#include <iostream>

// Falls back to the engine's data folder when none is given, then lets SaveTool do the work and
// choose the exit code.
int RunSaveCommand(const std::string& verb, const std::vector<std::string>& args, const std::string& dataDir)
{
    const std::string folder = dataDir.empty() ? Engine::Application::DataDir() : dataDir;
    return Game::SaveTool::Run(verb, args, folder, std::cout, std::cerr);
}
