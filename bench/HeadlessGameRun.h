// The game as `tollbrook run` makes it headless with the null renderer, on a data folder of its own
// and with launch options of the benchmark's choosing (cleared again at the end).
#pragma once

#include "engine/core/Application.h"
#include "engine/core/LaunchOptions.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/platform/HeadlessPlatform.h"
#include "engine/platform/Runner.h"
#include "helpers/events/EventManager.h"
#include "sdk/ads/AdMediationSdk.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace BenchSupport
{

// The process as a fresh launch finds it, on `dataDir`: what one benchmark's game leaves behind
// (scenes, the event bus, the ad SDK stand-in, clocks) is gone before the next one starts.
inline void ResetProcess(const std::filesystem::path& dataDir)
{
    Engine::Random::InitState(0);
    Engine::Time::Reset();
    Engine::Time::SetUtcStartTicks(Engine::Time::WallClockUtcTicks());
    Engine::Application::Reset();
    Engine::Application::SetOnline(true);
    Engine::Application::SetDataDir(dataDir.string());
    Engine::SceneManager::Reset();
    Helpers::EventManager::Bus().Reset();
    Sdk::AdMediationSdk::Reset();
    Engine::Log::ResetCounters();
}

struct HeadlessGameRun
{
    std::filesystem::path dataDir;
    Engine::HeadlessPlatform platform;
    std::unique_ptr<Engine::Runner> runner;

    HeadlessGameRun(const std::string& name,
                    std::initializer_list<std::pair<const char*, std::string>> options)
        : dataDir(std::filesystem::temp_directory_path() /
                  ("tollbrook-" + name + "-" + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        ResetProcess(dataDir);
        for (const auto& [key, value] : options)
            Engine::LaunchOptions::Set(key, value);
    }
    ~HeadlessGameRun()
    {
        if (runner)
        {
            runner->Quit();
            runner.reset();
        }
        Engine::LaunchOptions::Clear();
        ResetProcess("");
        std::filesystem::remove_all(dataDir);
    }
    // Starts the game at that scene (1: the main scene) and runs its first frame.
    bool Start(int scene, std::string& error)
    {
        runner = std::make_unique<Engine::Runner>(platform);
        if (!runner->Start(scene, error)) return false;
        Frame();
        return true;
    }
    void Frame()
    {
        runner->Frame(Engine::HeadlessPlatform::FRAME_TIME);
        platform.EndFrame(60);
    }
    // The game's own step of one frame, without the platform's end of frame (which the caller
    // runs, untimed): its wall time in milliseconds.
    double TimedStep()
    {
        const auto start = std::chrono::steady_clock::now();
        runner->Frame(Engine::HeadlessPlatform::FRAME_TIME);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    template <class Pred> bool FramesUntil(Pred pred, int maxFrames)
    {
        for (int i = 0; i < maxFrames && !pred(); ++i)
            Frame();
        return pred();
    }
};

} // namespace BenchSupport
