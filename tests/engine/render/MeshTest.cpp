// Generated primitives: documented sizes, unit normals, and every triangle's front face
// ((v1 - v0) x (v2 - v0)) pointing out of the solid, so back-face culling keeps the outside.
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(MeshPrimitives, SizesNormalsAndOutwardFrontFaces)
{
    struct Case
    {
        PrimitiveType type;
        Vec3 extents; // half size of the bounds
        bool flat;    // plane and quad: faces point along one axis
        Vec3 facing;  // for flat ones
    };
    const Case cases[] = {
        {PrimitiveType::Cube, {0.5f, 0.5f, 0.5f}, false, {}},
        {PrimitiveType::Sphere, {0.5f, 0.5f, 0.5f}, false, {}},
        {PrimitiveType::Cylinder, {0.5f, 1.0f, 0.5f}, false, {}},
        {PrimitiveType::Capsule, {0.5f, 1.0f, 0.5f}, false, {}},
        {PrimitiveType::Plane, {5.0f, 0.0f, 5.0f}, true, {0, 1, 0}},
        {PrimitiveType::Quad, {0.5f, 0.5f, 0.0f}, true, {0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        const auto mesh = Mesh::Primitive(c.type);
        ASSERT_TRUE(mesh) << EnumName(c.type);
        const std::string name = EnumName(c.type);
        EXPECT_EQ(mesh->normals.size(), mesh->vertices.size()) << name;
        EXPECT_EQ(mesh->uv.size(), mesh->vertices.size()) << name;
        EXPECT_EQ(mesh->indices.size() % 3, 0u) << name;
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_NEAR(mesh->GetBounds().extents[a], c.extents[a], 1e-4f) << name << " axis " << a;
            EXPECT_NEAR(mesh->GetBounds().center[a], 0.0f, 1e-4f) << name << " axis " << a;
        }
        for (const Vec3& n : mesh->normals)
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f) << name;
        int inward = 0;
        for (size_t i = 0; i < mesh->indices.size(); i += 3)
        {
            const Vec3 a = mesh->vertices[mesh->indices[i]], b = mesh->vertices[mesh->indices[i + 1]],
                       d = mesh->vertices[mesh->indices[i + 2]];
            const Vec3 front = glm::cross(b - a, d - a);
            ASSERT_GT(glm::length(front), 0.0f) << name << ": degenerate triangle " << i / 3;
            const Vec3 outward =
                c.flat ? c.facing : (a + b + d) / 3.0f; // the solids are centred on the origin
            if (glm::dot(front, outward) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << name;
    }
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::None), nullptr);
    EXPECT_EQ(Mesh::Primitive(PrimitiveType::Cube), Mesh::Primitive(PrimitiveType::Cube)); // shared
}

TEST(MeshBuiltInCode, NormalsAndBoundsFollowTheTriangles)
{
    Mesh m;
    m.vertices = {{0, 0, 0}, {0, 0, 2}, {3, 0, 0}, {3, 0, 2}};
    m.indices = {0, 1, 2, 2, 1, 3};
    m.RecalculateNormals();
    m.MarkDirty();
    for (const Vec3& n : m.normals)
        EXPECT_EQ(n, Vec3(0, 1, 0));
    EXPECT_EQ(m.GetBounds().center, Vec3(1.5f, 0, 1));
    EXPECT_EQ(m.GetBounds().extents, Vec3(1.5f, 0, 1));
    const uint64_t v = m.Version();
    m.vertices[3].y = 1;
    m.MarkDirty();
    EXPECT_NE(m.Version(), v); // the renderer uploads again
    EXPECT_EQ(m.GetBounds().extents.y, 0.5f);
    // A box moved and turned keeps its transformed bounds around it.
    const Bounds b = TransformBounds(
        m.GetBounds(), glm::rotate(glm::translate(Mat4(1), Vec3(10, 0, 0)), Math::PI / 2, Vec3(0, 1, 0)));
    EXPECT_NEAR(b.center.x, 11.0f, 1e-5f);
    EXPECT_NEAR(b.extents.x, 1.0f, 1e-5f);
    EXPECT_NEAR(b.extents.z, 1.5f, 1e-5f);
}
