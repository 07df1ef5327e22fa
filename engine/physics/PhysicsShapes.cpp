// Bullet volumes for the collider components, and the small geometry helpers the world uses.
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/internal/PhysicsWorldImpl.h"

#include <algorithm>
#include <cmath>

namespace Engine
{
namespace
{
constexpr float DEFAULT_MARGIN = 0.04f; // [m] Bullet's collision margin
constexpr float MIN_SIZE = 1e-4f;       // [m] smaller extents are clamped so Bullet stays sane

float MaxComponent(const Vec3& v)
{
    return std::max(v.x, std::max(v.y, v.z));
}
} // namespace

// Searches from the collider's own object up to the root, so a body on the same object wins over
// one on a parent. A disabled body is passed over and the search goes on above it. Null means that
// no enabled body owns the collider.
Rigidbody* NearestBody(const Collider& c)
{
    for (Transform* t = c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>())
            if (rb->isActiveAndEnabled()) return rb;
    return nullptr;
}

// The centre goes through the full transform, scale included, but the pose itself carries no
// scale: BuildColliderShape bakes that into the shape.
void ColliderWorldPose(const Collider& c, Vec3& position, Quat& rotation)
{
    const Transform* t = c.transform();
    position = t->TransformPoint(c.center());
    rotation = t->rotation();
}

// A non-convex mesh shape reads its triangles from the object handed out in meshOut, so the caller
// must keep that alive as long as the shape. The other cases leave meshOut untouched. Null means
// there is no volume to simulate.
std::unique_ptr<btCollisionShape> BuildColliderShape(const Collider& c, const Vec3& scaleIn, bool convex,
                                                     std::unique_ptr<btTriangleMesh>& meshOut)
{
    // Boxes, spheres and capsules are symmetric, so a mirrored scale can lose its sign; the mesh
    // cases use scaleIn so that mirrored vertices stay mirrored.
    const Vec3 scale = glm::abs(scaleIn);
    switch (c.shape())
    {
    case ColliderShape::Box:
    {
        const Vec3 half =
            glm::max(glm::abs(static_cast<const BoxCollider&>(c).size()) * scale * 0.5f, Vec3(MIN_SIZE));
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        // The box keeps its margin inside its extents; thin boxes need a thinner margin.
        box->setMargin(std::min(DEFAULT_MARGIN, 0.2f * std::min(half.x, std::min(half.y, half.z))));
        return box;
    }
    case ColliderShape::Sphere:
    {
        // A sphere cannot be stretched, so the largest axis scale wins: radius 0.5 at scale (1, 2,
        // 3) gives 1.5.
        const float r = std::max(
            std::abs(static_cast<const SphereCollider&>(c).radius()) * MaxComponent(scale), MIN_SIZE);
        return std::make_unique<btSphereShape>(r);
    }
    case ColliderShape::Capsule:
    {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        const int axis = static_cast<int>(cap.direction());
        // The radius follows the larger scale across the axis. Height 2 with radius 0.5 leaves 1
        // between the caps; height 0.8 would give a negative length, so it is clamped to 0 and the
        // capsule becomes a sphere.
        const float r = std::max(
            std::abs(cap.radius()) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]), MIN_SIZE);
        // Bullet's height is the distance between the two cap centres.
        const float between = std::max(0.0f, std::abs(cap.height()) * scale[axis] - 2.0f * r);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, between);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, between);
        return std::make_unique<btCapsuleShape>(r, between);
    }
    case ColliderShape::Mesh:
    {
        const auto& mc = static_cast<const MeshCollider&>(c);
        if (!mc.IsValidMesh())
        {
            Log::Warning("MeshCollider on {0}: the mesh has no valid triangles ({1} vertices, {2} indices); "
                         "it has no volume",
                         c.name(), mc.vertices().size(), mc.triangles().size());
            return nullptr;
        }
        if (convex || mc.convex())
        {
            auto hull = std::make_unique<btConvexHullShape>();
            for (const Vec3& v : mc.vertices())
                hull->addPoint(ToBt(v * scaleIn), false);
            // The points were added without updating the bounds, so this single pass has to follow
            // the loop.
            hull->recalcLocalAabb();
            return hull;
        }
        auto mesh = std::make_unique<btTriangleMesh>(true, false);
        const auto& v = mc.vertices();
        const auto& t = mc.triangles();
        // Leftover indices that do not fill a triangle are dropped: 7 indices give two triangles.
        for (size_t i = 0; i + 2 < t.size(); i += 3)
            mesh->addTriangle(ToBt(v[t[i]] * scaleIn), ToBt(v[t[i + 1]] * scaleIn),
                              ToBt(v[t[i + 2]] * scaleIn), false);
        auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        meshOut = std::move(mesh);
        return shape;
    }
    }
    return nullptr;
}

// RebuildBody shares out the mass by these volumes. Shapes other than box, sphere and capsule
// count as their bounding box.
float ShapeVolume(const btCollisionShape& shape)
{
    switch (shape.getShapeType())
    {
    case BOX_SHAPE_PROXYTYPE:
    {
        const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
        return 8.0f * h.x() * h.y() * h.z();
    }
    case SPHERE_SHAPE_PROXYTYPE:
    {
        const float r = static_cast<const btSphereShape&>(shape).getRadius();
        return 4.0f / 3.0f * Math::PI * r * r * r;
    }
    case CAPSULE_SHAPE_PROXYTYPE:
    {
        const auto& cap = static_cast<const btCapsuleShape&>(shape);
        const float r = cap.getRadius();
        return Math::PI * r * r * (2.0f * cap.getHalfHeight()) + 4.0f / 3.0f * Math::PI * r * r * r;
    }
    default:
    {
        btVector3 lo, hi;
        shape.getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 d = hi - lo;
        return std::max(d.x() * d.y() * d.z(), 1e-9f);
    }
    }
}
} // namespace Engine
