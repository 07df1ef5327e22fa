/*
 * Loads scenes listed in a JSON index and swaps them into the current world, either in one go or
 * one root object per frame. Both ways share ReadScene, which finds and checks the scene data, and
 * a TemplateBuilder, which builds the new roots beside the old scene. Once the references resolve,
 * UnloadCurrent removes the old roots, the builder activates the new ones, and Activate records
 * the scene and sends the change notice. A failure before that point leaves the old scene in
 * place.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Application.h"
#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Template.h"
#include "engine/core/World.h"

#include <vector>

namespace Engine
{
using nlohmann::json;

namespace
{
int s_activeIndex = -1;
std::string s_activeName;
std::vector<std::string> s_paths;
bool s_pathsLoaded = false;
std::string s_indexError; // why the index gave no scenes

void LoadIndex()
{
    if (s_pathsLoaded) return;
    // Set before reading, so a broken index is reported once and not read again until Reset.
    // s_indexError keeps the reason for later load failures.
    s_pathsLoaded = true;
    json j;
    std::string error;
    if (!Assets::ReadJson("scenes/index.json", j, error))
    {
        Log::Error("Scenes: {0}", error);
        s_indexError = error;
        return;
    }
    if (!j.contains("scenes") || !j["scenes"].is_array())
    {
        s_indexError = "scenes/index.json: $.scenes: expected a list of scene paths";
        Log::Error("{0}", s_indexError);
        return;
    }
    // Entries that are not strings are skipped and take up no index: ["a", 3, "b"] puts b at index
    // 1.
    for (auto& p : j["scenes"])
        if (p.is_string()) s_paths.push_back(p.get<std::string>());
}

// Destroys every root that is not persistent, except the ones just built for the next scene.
void UnloadCurrent(World& world, const std::vector<GameObject*>& keep)
{
    // Gathered first, so no root is destroyed while world.Roots() is being walked. Destruction
    // then runs from the last root to the first.
    std::vector<GameObject*> doomed;
    for (Transform* root : world.Roots())
    {
        GameObject* go = root->gameObject();
        if (world.IsPersistent(go)) continue;
        if (std::find(keep.begin(), keep.end(), go) != keep.end()) continue;
        doomed.push_back(go);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        Object::DestroyImmediate(*it);
}

// A scene read and checked but not yet built; ReadScene fills it in.
struct Prepared
{
    json scene;
    std::string path;
    std::string name;
};

// A scene the player asked for that can't be built: logged, and reported to the player (the
// scene shown so far stays) and to the end of a headless run.
void ReportFailure(int index, const std::string& path, const std::string& reason)
{
    Application::ReportBuildFailure("scene " + std::to_string(index) +
                                    (path.empty() ? "" : " (" + path + ")") +
                                    " could not be built: " + reason);
}

bool ReadScene(int index, Prepared& out)
{
    out.path = SceneManager::ScenePath(index);
    if (out.path.empty())
    {
        Log::Error("LoadScene: no scene with index {0} ({1} scenes)", index, SceneManager::SceneCount());
        ReportFailure(index, "",
                      s_indexError.empty() ? "scenes/index.json names no scene " + std::to_string(index)
                                           : s_indexError);
        return false;
    }
    std::string error;
    if (!Assets::ReadJson(out.path, out.scene, error))
    {
        Log::Error("LoadScene: {0}", error);
        ReportFailure(index, out.path, error);
        return false;
    }
    if (!out.scene.is_object() || !out.scene.contains("objects") || !out.scene["objects"].is_array())
    {
        error = out.path + ": $.objects: expected a list of objects";
        Log::Error("{0}", error);
        ReportFailure(index, out.path, error);
        return false;
    }
    // A scene without a name goes by its path.
    out.name = out.scene.value("name", out.path);
    return true;
}

void Activate(int index, const std::string& name)
{
    // The state is updated before the notice goes out, so a listener that asks for the active
    // scene gets the new one.
    const int old = s_activeIndex;
    s_activeIndex = index;
    s_activeName = name;
    Application::NotifyActiveSceneChanged(old, index);
}
} // namespace

int SceneManager::SceneCount()
{
    LoadIndex();
    return static_cast<int>(s_paths.size());
}

std::string SceneManager::ScenePath(int index)
{
    LoadIndex();
    if (index < 0 || index >= static_cast<int>(s_paths.size())) return {};
    return s_paths[static_cast<size_t>(index)];
}

int SceneManager::ActiveSceneIndex()
{
    return s_activeIndex;
}
const std::string& SceneManager::ActiveSceneName()
{
    return s_activeName;
}

bool SceneManager::LoadSceneNow(int index)
{
    World* world = World::Current();
    Prepared p;
    // ReadScene logs and reports its own failures, so the caller only passes on the false.
    if (!world || !ReadScene(index, p)) return false;
    // Built held beside the old scene, which goes only once the new one is whole.
    TemplateBuilder b(p.path);
    std::vector<GameObject*> roots;
    for (size_t i = 0; i < p.scene["objects"].size(); ++i)
        roots.push_back(b.BuildRoot(p.scene["objects"][i], nullptr, "$.objects[" + std::to_string(i) + "]"));
    if (!b.Resolve(roots))
    {
        for (auto& e : b.Errors())
            Log::Error("{0}", e);
        ReportFailure(index, p.path, b.Errors().front());
        return false;
    }
    // The new roots are already in the world, so they must be named as the ones to keep. Unloading
    // before activation means the old scene's objects are gone when the new ones wake.
    UnloadCurrent(*world, roots);
    b.Activate(roots);
    Activate(index, p.name);
    return true;
}

// True means the load is queued, not that it worked. The file is read and built at the end of the
// frame, and a failure there is reported but does not reach this caller.
bool SceneManager::LoadScene(int index)
{
    World* world = World::Current();
    if (!world) return false;
    if (ScenePath(index).empty())
    {
        Log::Error("LoadScene: no scene with index {0} ({1} scenes)", index, SceneCount());
        return false;
    }
    world->AddEndOfFrameAction([index] { LoadSceneNow(index); });
    return true;
}

// Drives an async load: one root object built per frame, held inactive until the swap.
class SceneLoader : public WorldSystem
{
public:
    // One load in progress: next is the index of the object to build next, and built holds the
    // roots made so far. The operation is shared with the caller, who may drop it without ending
    // the load.
    struct Job
    {
        std::shared_ptr<AsyncOperation> op;
        int index;
        Prepared scene;
        std::unique_ptr<TemplateBuilder> builder;
        std::vector<GameObject*> built;
        size_t next = 0;
    };
    std::vector<std::unique_ptr<Job>> jobs;

    void OnFrameEnd() override
    {
        // j moves on only when a job stays, because erasing a finished job shifts the following
        // one into its place.
        for (size_t j = 0; j < jobs.size();)
        {
            Job& job = *jobs[j];
            const size_t total = job.scene.scene["objects"].size();
            if (job.next < total)
            {
                const size_t i = job.next++;
                GameObject* root = job.builder->BuildRoot(job.scene.scene["objects"][i], nullptr,
                                                          "$.objects[" + std::to_string(i) + "]");
                job.built.push_back(root);
            }
            // Building fills the first 0.9 and the swap the rest: with 4 objects, progress reads
            // 0.45 after the second. An empty scene goes straight to 0.9, avoiding a division by
            // zero.
            job.op->m_progress =
                total == 0 ? 0.9f : 0.9f * static_cast<float>(job.next) / static_cast<float>(total);
            // Tested after the build step, so the swap can happen in the same frame as the last
            // root. While activation is not allowed, the job waits here with its roots built.
            if (job.next >= total && job.op->allowSceneActivation)
            {
                if (job.builder->Resolve(job.built))
                {
                    UnloadCurrent(*World::Current(), job.built);
                    job.builder->Activate(job.built);
                    Activate(job.index, job.scene.name);
                }
                else
                {
                    // The scene shown so far stays, with the reason on it.
                    for (auto& e : job.builder->Errors())
                        Log::Error("{0}", e);
                    ReportFailure(job.index, job.scene.path, job.builder->Errors().front());
                    job.op->m_failed = true;
                }
                job.op->m_progress = 1.0f;
                // Set on failure as well, so code waiting on isDone() comes to an end and must ask
                // failed() for the outcome.
                job.op->m_done = true;
                jobs.erase(jobs.begin() + static_cast<long>(j));
                continue;
            }
            ++j;
        }
    }
    friend class SceneManager;
};

// Reading and checking the scene file happens during this call; just the building is spread over
// frames. A failure here still returns an operation, already done and failed, with its progress at
// 0.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int index)
{
    auto op = std::make_shared<AsyncOperation>();
    World* world = World::Current();
    auto job = std::make_unique<SceneLoader::Job>();
    if (!world || !ReadScene(index, job->scene))
    {
        op->m_failed = true;
        op->m_done = true;
        return op;
    }
    job->op = op;
    job->index = index;
    job->builder = std::make_unique<TemplateBuilder>(job->scene.path);
    world->GetOrCreateSystem<SceneLoader>()->jobs.push_back(std::move(job));
    return op;
}

void SceneManager::Reset()
{
    // Forgets the index and the active scene, so the next lookup reads the index again. Objects in
    // the world are left alone and no change notice is sent.
    s_activeIndex = -1;
    s_activeName.clear();
    s_paths.clear();
    s_pathsLoaded = false;
    s_indexError.clear();
}
} // namespace Engine
