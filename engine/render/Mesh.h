// Triangle meshes with 32-bit indices: the generated primitives and meshes built in code
// (ropes, extruded pieces). The CPU arrays are the truth; the renderer uploads them lazily
// after MarkDirty().
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
// The axis-aligned box around a box under a transform (Bounds is the engine's one box type).
Bounds TransformBounds(const Bounds& b, const Mat4& m);

enum class PrimitiveType
{
    None,
    Cube,     // 1 x 1 x 1, centred
    Sphere,   // radius 0.5
    Cylinder, // radius 0.5, height 2, along y
    Capsule,  // radius 0.5, height 2, along y
    Plane,    // 10 x 10 in x-z, facing +y
    Quad      // 1 x 1 in x-y, facing -z (towards a camera that looks along +z)
};
TOLLBROOK_ENUM(PrimitiveType, {"None", 0}, {"Cube", 1}, {"Sphere", 2}, {"Cylinder", 3}, {"Capsule", 4},
               {"Plane", 5}, {"Quad", 6})

class Mesh
{
public:
    Mesh() = default;
    ~Mesh();
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    std::string name;
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals; // empty: RecalculateNormals() or flat lighting
    std::vector<Vec2> uv;      // empty: zeros
    std::vector<Color> colors; // empty: white
    // Triangles; the front face is where (v1 - v0) x (v2 - v0) points.
    std::vector<uint32_t> indices;

    void Clear();
    // Smooth normals from the triangles (area weighted).
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& GetBounds() const { return m_bounds; }
    // Call after changing the arrays: bounds are recomputed and the GPU copy refreshed.
    void MarkDirty();
    uint64_t Version() const { return m_version; }

    // The shared, immutable primitive meshes.
    static std::shared_ptr<Mesh> Primitive(PrimitiveType type);
    // A model kit mesh built from its recipe (meshes/*.json, see MeshKit.h); errors name the
    // file and the field. Through AssetRef<Mesh> each file is built once and shared.
    static std::shared_ptr<Mesh> LoadAsset(const std::string& assetPath, std::string& error);

    // ---- GPU side: the renderer only ----
    struct Gpu
    {
        uint32_t vao = 0, vbo = 0, ibo = 0;
        uint64_t version = 0;
        uint32_t context = 0; // GpuContext the names belong to
    };
    // Names from another context read as none.
    Gpu& GpuState() const;
    // Buffers of destroyed meshes, deleted by the renderer while its context is current.
    static std::vector<Gpu> TakeReleasedGpu();

private:
    Bounds m_bounds;
    uint64_t m_version = 1;
    mutable Gpu m_gpu;
};
} // namespace Engine
