// A fresh assets folder for one test, named by the test and the process (ctest runs tests side
// by side), made the assets root while it lives; the previous root and an empty cache come back
// when it goes.
#pragma once

#include "engine/core/Assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace TestSupport
{
class TempAssets
{
public:
    explicit TempAssets(std::initializer_list<const char*> folders) : m_saved(Engine::Assets::Root())
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = std::filesystem::path(::testing::TempDir()) /
                 (std::string("assets_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        for (const char* folder : folders)
            std::filesystem::create_directories(m_root / folder);
        Engine::Assets::SetRoot(m_root.string());
        Engine::Assets::ClearCache();
    }
    ~TempAssets()
    {
        Engine::Assets::SetRoot(m_saved);
        Engine::Assets::ClearCache();
        std::filesystem::remove_all(m_root);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    void Write(const std::string& assetPath, const std::string& text)
    {
        std::ofstream(m_root / assetPath) << text;
    }
    std::string Root() const { return m_root.string(); }

private:
    std::filesystem::path m_root;
    std::string m_saved;
};
} // namespace TestSupport
