// Scenes by index (assets/scenes/index.json: 0 = boot, 1 = main), loaded at once (at the end of
// the frame) or over frames with a progress value. Loading replaces every root object that is
// not persistent (World::DontDestroyOnLoad).
#pragma once

#include <memory>
#include <string>

namespace Engine
{
class SceneLoader;

class AsyncOperation
{
public:
    float progress() const { return m_progress; } // [0, 1]; holds at 0.9 while activation is not allowed
    bool isDone() const { return m_done; }
    bool allowSceneActivation = true;
    bool failed() const { return m_failed; }

private:
    friend class SceneManager;
    friend class SceneLoader;
    float m_progress = 0.0f;
    bool m_done = false;
    bool m_failed = false;
};

class SceneManager
{
public:
    static int SceneCount();
    static std::string ScenePath(int index); // "" when out of range
    static int ActiveSceneIndex();           // -1 before any scene
    static const std::string& ActiveSceneName();

    // Replaces the scene at the end of this frame. False (and an error) for a bad index.
    static bool LoadScene(int index);
    // Builds the scene's objects over the next frames (held inactive), then swaps at the end
    // of the frame in which building finished and activation is allowed.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int index);
    // Synchronous load right now (runner start-up and tests).
    static bool LoadSceneNow(int index);

    static void Reset();
};
} // namespace Engine
