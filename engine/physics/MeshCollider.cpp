/*
 * Stores a triangle mesh and its convex flag and marks the shape changed when they are set;
 * SetMesh accepts any data, so validity has to be asked for through IsValidMesh.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Registry.h"

namespace Engine
{
TOLLBROOK_REGISTER_COMPONENT(MeshCollider, "MeshCollider");

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles)
{
    m_vertices = std::move(vertices);
    m_triangles = std::move(triangles);
    MarkShapeChanged();
}

void MeshCollider::SetConvex(bool convex)
{
    if (m_convex == convex) return;
    m_convex = convex;
    MarkShapeChanged();
}

bool MeshCollider::IsValidMesh() const
{
    if (m_vertices.empty() || m_triangles.empty() || m_triangles.size() % 3 != 0) return false;
    // With 4 vertices, index 3 passes and 4 fails.
    for (uint32_t i : m_triangles)
        if (i >= m_vertices.size()) return false;
    return true;
}

void MeshCollider::Fields(FieldVisitor& f)
{
    Collider::Fields(f);
    f("m_convex", m_convex);
    f("m_vertices", m_vertices);
    f("m_triangles", m_triangles);
}
} // namespace Engine
