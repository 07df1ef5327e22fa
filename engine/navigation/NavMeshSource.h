// Marks an object (and, by default, its children) as navigation geometry: its colliders are fed to
// the navigation mesh build with the given area, whatever their layer. Colliders on layer "Ground"
// count without a source (as area Walkable).
#pragma once

#include "engine/core/Component.h"

namespace Engine
{
class NavMeshSource final : public Behaviour
{
public:
    int area() const { return m_area; }
    void SetArea(int area) { m_area = area; }
    bool includeChildren() const { return m_includeChildren; }
    void SetIncludeChildren(bool include) { m_includeChildren = include; }
    // Sources that leave their object out entirely (a Ground collider that must not be walked).
    bool ignore() const { return m_ignore; }
    void SetIgnore(bool ignore) { m_ignore = ignore; }
    // Counted even while inactive when the mesh is built: a bridge that is built during the level
    // is walkable from the start, as if the level had been baked with it in place.
    bool includeWhenInactive() const { return m_includeWhenInactive; }
    void SetIncludeWhenInactive(bool include) { m_includeWhenInactive = include; }

    void Fields(FieldVisitor& f) override
    {
        f("m_area", m_area);
        f("m_includeChildren", m_includeChildren);
        f("m_ignore", m_ignore);
        f("m_includeWhenInactive", m_includeWhenInactive);
    }

private:
    int m_area = 0; // 0 Walkable, 1 Not Walkable (blocks), 2-15 the level's own areas
    bool m_includeChildren = true;
    bool m_ignore = false;
    bool m_includeWhenInactive = false;
};
} // namespace Engine
