// The per-camera list of draws, built on the CPU without GL: renderers emit mesh instances or
// camera-facing triangles; opaque draws are sorted by state and merged into instanced batches
// (by mesh and material batch key: shader, texture, blend and the other property values, with
// _Color and _MainTex scale/offset per instance); transparent draws are sorted back to front
// and merged only where neighbours share mesh and key.
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class Camera;
class Material;
class Mesh;
class Renderer;
class Texture;

// Per-instance data: the model matrix, the material colour and _MainTex scale/offset, and
// flags (x: 1 when the renderer receives shadows).
struct MeshInstance
{
    Mat4 model{1.0f};
    Vec4 color{1.0f};
    Vec4 st{1, 1, 0, 0};
    Vec4 params{0};
};

// Triangles built per camera (lines, trails, particles, sprites, world text), world space.
struct DynamicVertex
{
    Vec3 position;
    Vec2 uv;
    Color color;
};

struct DrawBatch
{
    const Mesh* mesh = nullptr;         // nullptr: dynamic triangles
    const Material* material = nullptr; // never nullptr
    const Texture* texture =
        nullptr; // overrides the material's _MainTex (sprites, text); nullptr = material's
    uint64_t key = 0;
    int queue = 0;
    size_t firstInstance = 0, instanceCount = 0; // into RenderList::instances
    size_t firstVertex = 0, vertexCount = 0;     // into RenderList::vertices
};

// The view a list is built for; Camera fills it, tests and benchmarks may too.
struct RenderView
{
    Mat4 view{1.0f};
    Mat4 projection{1.0f};
    Vec3 position{0};
    Vec3 forward{0, 0, 1};
    bool orthographic = false;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vec2i pixelSize{1, 1};
    static RenderView FromCamera(const Camera& camera);
};

class RenderList
{
public:
    // ---- what renderers call while emitting ----
    void AddMesh(const Renderer* renderer, const Mesh* mesh, const Material* material, const Mat4& model,
                 const Bounds& worldBounds);
    // Appends triangles (count a multiple of 3) drawn with the material; `texture` replaces its
    // _MainTex; `sortPoint` (world) orders translucent draws.
    void AddTriangles(const Material* material, const Texture* texture, const DynamicVertex* vertices,
                      size_t count, const Vec3& sortPoint);
    const RenderView& View() const { return m_view; }
    // The frustum test renderers run in Emit before building their draws; counts the culled.
    bool Visible(const Bounds& worldBounds);

    // Emits every visible renderer for the view and builds the batches.
    void Build(const RenderView& view, const std::vector<Renderer*>& renderers);

    // For a shadow map: only opaque meshes of renderers that cast shadows are kept, batched by
    // mesh alone (the depth pass needs no material). Set before Build.
    bool shadowCasters = false;

    std::vector<MeshInstance> instances;
    std::vector<DynamicVertex> vertices;
    std::vector<DrawBatch> batches; // in draw order
    size_t culled = 0;              // renderers outside the frustum in the last build

    // Frustum planes (xyz normal pointing inside, w distance) from a view-projection matrix.
    static void FrustumPlanes(const Mat4& viewProjection, Vec4 (&planes)[6]);
    static bool Intersects(const Vec4 (&planes)[6], const Bounds& bounds);

private:
    struct Item
    {
        uint64_t key;
        const Mesh* mesh;
        const Material* material;
        const Texture* texture;
        int queue;
        float depth;    // along the view axis (ortho) or distance (perspective)
        uint32_t order; // emission order: stable tie-break
        MeshInstance instance;
        size_t firstVertex, vertexCount;
    };
    RenderView m_view;
    std::vector<Item> m_items;
    std::vector<uint32_t> m_order;
    std::vector<DynamicVertex> m_staging; // emitted triangles, before sorting
    Vec4 m_planes[6];
};
} // namespace Engine
