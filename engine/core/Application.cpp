/*
 * Holds state shared by the whole process: the platform in use, the data folder, application
 * flags, opened links and the signals for scene changes and build failures. Calls that need a
 * platform check the pointer first, so the class also works with none set. The data folder is
 * settled on first use and then kept, so a SetDataDir call should come before anything asks for
 * it. Reset restores the flags and clears the recorded links and build failure, but leaves the
 * platform, data folder, development override and listeners alone.
 */
#include "engine/core/Application.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"

#include <cstdlib>
#include <filesystem>

namespace Engine
{
bool Application::s_hasFocus = true, Application::s_paused = false, Application::s_online = true,
     Application::s_quitRequested = false;
// -1 leaves the choice to the build, 1 forces a development build and 0 forces the opposite.
int Application::s_devOverride = -1;
std::string Application::s_dataDir;
Platform* Application::s_platform = nullptr;
std::vector<std::string> Application::s_openedUrls;
std::vector<std::pair<int, Subscription>> Application::s_sceneListeners;
int Application::s_nextListener = 1;

void Application::OpenURL(const std::string& url)
{
    if (url.empty()) return;
    // Recorded before the platform is asked, so the list fills up even when running headless.
    s_openedUrls.push_back(url);
    if (s_platform) s_platform->OpenURL(url);
}

std::string Application::PlatformName()
{
    return s_platform ? s_platform->Name() : "headless";
}

bool Application::IsDevelopmentBuild()
{
    if (s_devOverride >= 0) return s_devOverride == 1;
#ifdef TOLLBROOK_DEVELOPMENT_BUILD
    return true;
#else
    return false;
#endif
}

int Application::TargetFrameRate()
{
    return Time::TargetFrameRate();
}
void Application::SetTargetFrameRate(int fps)
{
    Time::SetTargetFrameRate(fps);
}

void Application::SetDataDir(const std::string& dir)
{
    s_dataDir = dir;
}

const std::string& Application::DataDir()
{
    if (s_dataDir.empty())
    {
        // The first variable that is set and not empty wins; the TOLLBROOK_DATA_DIR path is used
        // as it is, while the others get a subfolder.
        if (const char* env = std::getenv("TOLLBROOK_DATA_DIR"); env && *env)
            s_dataDir = env;
        else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
            s_dataDir = std::string(xdg) + "/tollbrook";
        else if (const char* home = std::getenv("HOME"); home && *home)
            s_dataDir = std::string(home) + "/.local/share/tollbrook";
        else
        {
            s_dataDir = "./tollbrook-data";
            Log::Warning("No TOLLBROOK_DATA_DIR, XDG_DATA_HOME or HOME is set: the save file and preferences "
                         "go to {0} in the current folder",
                         s_dataDir);
        }
    }
    // Runs on each call, so a folder deleted meanwhile comes back. A failure is logged and the
    // path is returned all the same.
    std::error_code ec;
    std::filesystem::create_directories(s_dataDir, ec);
    if (ec) Log::Error("Can't create the data folder {0}: {1}", s_dataDir, ec.message());
    return s_dataDir;
}

Signal<int, int>& Application::ActiveSceneChanged()
{
    // Never destroyed: tokens held by static-lifetime owners may still unsubscribe at exit.
    static auto* signal = new Signal<int, int>();
    return *signal;
}

int Application::AddActiveSceneChangedListener(SceneChanged listener)
{
    const int id = s_nextListener++;
    // The Subscription is stored next to its id, so callers handle a plain number.
    s_sceneListeners.emplace_back(id, ActiveSceneChanged().Subscribe(std::move(listener)));
    return id;
}

void Application::RemoveActiveSceneChangedListener(int id)
{
    for (auto it = s_sceneListeners.begin(); it != s_sceneListeners.end(); ++it)
        if (it->first == id)
        {
            // Erasing the pair destroys its Subscription. The loop must end here because `it` is
            // no longer valid; an unknown id changes nothing.
            s_sceneListeners.erase(it);
            return;
        }
}

void Application::ReportBuildFailure(const std::string& reason)
{
    // The first reason is kept until Reset, while listeners are told of each one.
    if (s_buildFailure.empty()) s_buildFailure = reason;
    BuildFailed().Invoke(reason);
}

Signal<const std::string&>& Application::BuildFailed()
{
    static auto* signal = new Signal<const std::string&>(); // never destroyed, as above
    return *signal;
}

void Application::NotifyActiveSceneChanged(int oldIndex, int newIndex)
{
    ActiveSceneChanged().Invoke(oldIndex, newIndex);
}

void Application::Reset()
{
    s_hasFocus = true;
    s_paused = false;
    s_online = true;
    s_quitRequested = false;
    s_buildFailure.clear();
    s_openedUrls.clear();
}
} // namespace Engine
