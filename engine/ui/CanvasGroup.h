// Alpha, interactivity and pointer blocking for a whole subtree. Nested groups multiply their
// alpha and AND their flags, up to a group that ignores its parents.
#pragma once

#include "engine/core/Component.h"

namespace Engine
{
class GameObject;

class CanvasGroup : public Behaviour
{
public:
    float alpha() const { return m_alpha; }
    void SetAlpha(float a) { m_alpha = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a); }
    bool interactable() const { return m_interactable; }
    void SetInteractable(bool v) { m_interactable = v; }
    bool blocksRaycasts() const { return m_blocksRaycasts; }
    void SetBlocksRaycasts(bool v) { m_blocksRaycasts = v; }
    bool ignoreParentGroups() const { return m_ignoreParentGroups; }
    void SetIgnoreParentGroups(bool v) { m_ignoreParentGroups = v; }

    // The combined effect of the enabled groups on an object and its ancestors.
    struct Effect
    {
        float alpha = 1.0f;
        bool interactable = true;
        bool blocksRaycasts = true;
    };
    static Effect EffectOn(const GameObject* go);

    void Fields(FieldVisitor& f) override
    {
        f("m_alpha", m_alpha);
        f("m_interactable", m_interactable);
        f("m_blocksRaycasts", m_blocksRaycasts);
        f("m_ignoreParentGroups", m_ignoreParentGroups);
    }

private:
    float m_alpha = 1.0f;
    bool m_interactable = true;
    bool m_blocksRaycasts = true;
    bool m_ignoreParentGroups = false;
};
} // namespace Engine
