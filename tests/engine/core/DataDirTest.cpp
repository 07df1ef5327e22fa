// The data folder's last resort: with none of its variables set, ./tollbrook-data is used and
// said once, so a player can find the save file.
#include "engine/core/Application.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

TEST(DataDir, FallsBackToTheCurrentFolderAndSaysSoOnce)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tollbrook_datadir_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EXIT(
        {
            for (const char* name : {"TOLLBROOK_DATA_DIR", "XDG_DATA_HOME", "HOME"})
                ::unsetenv(name);
            if (::chdir(dir.c_str()) != 0) std::_Exit(3);
            Engine::Log::SetEcho(false);
            Engine::Log::ClearCapture();
            Engine::Application::SetDataDir("");
            const bool chosen = Engine::Application::DataDir() == "./tollbrook-data" &&
                                Engine::Application::DataDir() == "./tollbrook-data";
            const bool saidOnce = Engine::Log::Count("go to ./tollbrook-data") == 1;
            const bool made = std::filesystem::is_directory(dir / "tollbrook-data");
            std::_Exit(chosen && saidOnce && made ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

} // namespace
