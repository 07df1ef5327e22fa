// Application services: focus / pause / quit, reachability, the browser, the platform's name,
// the development-build flag, the data folder and the active-scene-changed notification.
#pragma once

#include "engine/core/Signal.h"

#include <functional>
#include <string>
#include <vector>

namespace Engine
{
class Platform;

enum class NetworkReachability
{
    NotReachable,
    ReachableViaLocalAreaNetwork
};

class Application
{
public:
    static bool HasFocus() { return s_hasFocus; }
    static bool IsPaused() { return s_paused; }
    static NetworkReachability InternetReachability()
    {
        return s_online ? NetworkReachability::ReachableViaLocalAreaNetwork
                        : NetworkReachability::NotReachable;
    }
    static void SetOnline(bool online) { s_online = online; }
    static void OpenURL(const std::string& url);
    static std::string PlatformName();
    static bool IsDevelopmentBuild();
    static void SetDevelopmentBuild(bool dev) { s_devOverride = dev ? 1 : 0; }
    static void Quit() { s_quitRequested = true; }
    static bool QuitRequested() { return s_quitRequested; }
    // A part of the game the player needs (a level, a scene) could not be built. The first reason
    // is kept for the run's end: `tollbrook run` prints it and exits 1 instead of reporting
    // success. Every report also goes to BuildFailed(), which shows it to the player.
    static void ReportBuildFailure(const std::string& reason);
    static const std::string& BuildFailure() { return s_buildFailure; }
    static Signal<const std::string&>& BuildFailed();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
    // Persistent data folder: --data-dir, else $TOLLBROOK_DATA_DIR, else
    // $XDG_DATA_HOME/tollbrook, else ~/.local/share/tollbrook. Created on first use.
    static const std::string& DataDir();
    static void SetDataDir(const std::string& dir);
    // URLs the platform was asked to open (headless runs record them).
    static const std::vector<std::string>& OpenedUrls() { return s_openedUrls; }

    // Active scene changed: (old index, new index). A component subscribes to ActiveSceneChanged()
    // and keeps the token as a member; the id-based pair is the front for callers that cannot.
    using SceneChanged = std::function<void(int, int)>;
    static Signal<int, int>& ActiveSceneChanged();
    static int AddActiveSceneChangedListener(SceneChanged listener);
    static void RemoveActiveSceneChangedListener(int id);
    static void NotifyActiveSceneChanged(int oldIndex, int newIndex);

    // Set by the runner.
    static void SetPlatform(Platform* platform) { s_platform = platform; }
    static Platform* GetPlatform() { return s_platform; }
    static void SetFocus(bool focus) { s_hasFocus = focus; }
    static void SetPaused(bool paused) { s_paused = paused; }
    static void Reset();

private:
    static bool s_hasFocus, s_paused, s_online, s_quitRequested;
    static inline std::string s_buildFailure;
    static int s_devOverride;
    static std::string s_dataDir;
    static Platform* s_platform;
    static std::vector<std::string> s_openedUrls;
    static std::vector<std::pair<int, Subscription>> s_sceneListeners; // added by id
    static int s_nextListener;
};
} // namespace Engine
