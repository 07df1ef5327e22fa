/*
 * Folds the enabled groups on an object and its ancestors into one alpha and two flags, walking up
 * until a group that ignores its parents ends the walk.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(CanvasGroup, "CanvasGroup");

CanvasGroup::Effect CanvasGroup::EffectOn(const GameObject* go)
{
    Effect e;
    for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    {
        bool stop = false;
        for (const auto& c : t->gameObject()->Components()) // no list built: runs per control per frame
        {
            auto* g = dynamic_cast<CanvasGroup*>(c.get());
            if (!g || !g->enabled() || g->IsDestroyPending()) continue;
            e.alpha *= g->m_alpha;
            e.interactable = e.interactable && g->m_interactable;
            e.blocksRaycasts = e.blocksRaycasts && g->m_blocksRaycasts;
            // Only noted here, so that other groups on the same object still count.
            stop = stop || g->m_ignoreParentGroups;
        }
        if (stop) break;
    }
    return e;
}
} // namespace Engine
