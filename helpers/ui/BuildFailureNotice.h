// What the player sees when a scene or a level can't be built: the reason in a message box over
// whatever is on screen (the boot scene stays up when the main scene fails). Inside the game the
// UI manager opens its own message box, and OK closes it (another level can be chosen). Before
// there is a UI manager, a plain box built here from no asset file (only the font) says it, and
// its button quits, since there is nothing else to go on to.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/World.h"

#include <string>
#include <vector>

namespace Engine
{
class GameObject;
}

namespace Helpers
{

class BuildFailureNotice final : public Engine::WorldSystem
{
public:
    static constexpr const char* TITLE = "Something could not be loaded";
    static constexpr const char* PLAIN_NAME = "BuildFailureNotice";

    // Shown at the next frame's start.
    void Push(std::string reason) { m_pending.push_back(std::move(reason)); }
    void OnFrameStart() override;

    // The plain box: a canvas of its own above everything, a title, the reason and a Quit button.
    static Engine::GameObject* ShowPlain(const std::string& title, const std::string& message);

private:
    std::vector<std::string> m_pending;
    Engine::Ref<Engine::GameObject> m_plain; // one plain box; later reasons are added to it
};

} // namespace Helpers
