// A collider made of triangles: static level geometry, or meshes generated in code (ropes, planes).
// Without a Rigidbody it is an exact triangle mesh; on a Rigidbody (or with m_convex) its convex
// hull is used, since moving bodies need convex parts.
#pragma once

#include "engine/physics/Collider.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class MeshCollider final : public Collider
{
public:
    ColliderShape shape() const override { return ColliderShape::Mesh; }

    // Vertices in the object's local space; three indices per triangle.
    void SetMesh(std::vector<Vec3> vertices, std::vector<uint32_t> triangles);
    const std::vector<Vec3>& vertices() const { return m_vertices; }
    const std::vector<uint32_t>& triangles() const { return m_triangles; }
    bool convex() const { return m_convex; }
    void SetConvex(bool convex);
    // Triangles that reference a vertex out of range, or a count not divisible by three, make the
    // mesh unusable; the collider then has no volume and a warning names it.
    bool IsValidMesh() const;

    void Fields(FieldVisitor& f) override;

private:
    std::vector<Vec3> m_vertices;
    std::vector<uint32_t> m_triangles;
    bool m_convex = false;
};
} // namespace Engine
