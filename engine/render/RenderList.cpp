// Render-list building: emission, frustum culling, sorting and batching.
#include "engine/render/RenderList.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

#include <algorithm>

namespace Engine
{
// Turns a camera and a set of renderers into sorted batches. FromCamera takes a snapshot of the
// camera; Build derives the frustum planes from it and lets each eligible renderer emit itself,
// which tests Visible and calls AddMesh or AddTriangles. Those fill m_items, with loose vertices
// parked in m_staging. Build then sorts indices to the items and walks them once, writing
// instances, vertices and the batches that refer to ranges in them. Build does not touch
// shadowCasters, so it must be set beforehand.
RenderView RenderView::FromCamera(const Camera& camera)
{
    RenderView v;
    v.view = camera.worldToCameraMatrix();
    v.projection = camera.projectionMatrix();
    v.position = camera.transform()->position();
    v.forward = camera.transform()->forward();
    v.orthographic = camera.m_orthographic;
    v.cullingMask = camera.m_cullingMask.value;
    const Vec4 r = camera.PixelRect();
    v.pixelSize = {int(r.z), int(r.w)};
    return v;
}

// Each plane is (normal, offset) with the normal pointing inwards, so a point inside gives a value
// of zero or more on all six. The planes lie in the space the matrix maps from: Build passes
// projection * view, which gives world space.
void RenderList::FrustumPlanes(const Mat4& m, Vec4 (&planes)[6])
{
    // Rows of the matrix combined (clip-space -w <= x, y, z <= w).
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    // GLM indexes column first, so m[i][1] over i is row 1.
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
    for (Vec4& p : planes)
    {
        const float len = glm::length(Vec3(p));
        // Scaled by the normal's length, so that a plane's value is a true distance; a degenerate
        // plane is left as it is.
        if (len > 0) p /= len;
    }
}

// Conservative: false means the box is wholly outside one plane, but a box near a corner of the
// frustum can pass while outside it.
bool RenderList::Intersects(const Vec4 (&planes)[6], const Bounds& b)
{
    for (const Vec4& p : planes)
    {
        const Vec3 n(p);
        // How far the box reaches along the normal. For the plane x + 5 >= 0 and an extent of 2, a
        // centre at x = -6 gives -6 + 5 + 2 = 1 and stays; at x = -8 it gives -1 and is rejected.
        const float r = glm::dot(b.extents, glm::abs(n));
        if (glm::dot(n, b.center) + p.w + r < 0) return false;
    }
    return true;
}

// Counts each rejected call in culled, so a renderer should ask once per object to keep the figure
// meaningful.
bool RenderList::Visible(const Bounds& worldBounds)
{
    if (Intersects(m_planes, worldBounds)) return true;
    ++culled;
    return false;
}

// The material must not be null. The renderer may be; the mesh then casts and receives shadows.
void RenderList::AddMesh(const Renderer* renderer, const Mesh* mesh, const Material* material,
                         const Mat4& model, const Bounds& worldBounds)
{
    if (shadowCasters && ((renderer && !renderer->m_castShadows) || material->IsTransparent())) return;
    Item it;
    // In a shadow pass the key is the same for all, so instances of one mesh share a batch
    // whatever their materials, and the batch keeps the first one's material.
    it.key = shadowCasters ? 0 : material->BatchKey();
    it.mesh = mesh;
    it.material = material;
    it.texture = nullptr;
    it.queue = material->RenderQueue();
    const Vec3 c = worldBounds.center - m_view.position;
    // One common queue in the shadow pass, so that a material's own queue does not split batches.
    if (shadowCasters) it.queue = Shader::QUEUE_OPAQUE;
    // Under an orthographic camera only the distance along the view direction decides what is in
    // front; otherwise the distance from the eye is used.
    it.depth = m_view.orthographic ? glm::dot(c, m_view.forward) : glm::length(c);
    it.order = uint32_t(m_items.size());
    it.instance.model = model;
    it.instance.color = material->color().ToVec4();
    it.instance.st = material->MainTextureST();
    it.instance.params = Vec4(!renderer || renderer->m_receiveShadows ? 1.0f : 0.0f, 0, 0, 0);
    it.firstVertex = it.vertexCount = 0;
    m_items.push_back(it);
}

// The vertices are copied, so the caller's buffer may go away after the call.
void RenderList::AddTriangles(const Material* material, const Texture* texture, const DynamicVertex* verts,
                              size_t count, const Vec3& sortPoint)
{
    // Drops an incomplete last triangle: 8 vertices become 6.
    count -= count % 3;
    // Lines, trails, particles, sprites and text cast no shadows.
    if (count == 0 || !material || shadowCasters) return;
    Item it;
    it.key = material->BatchKey();
    it.mesh = nullptr;
    it.material = material;
    it.texture = texture;
    it.queue = material->RenderQueue();
    const Vec3 c = sortPoint - m_view.position;
    it.depth = m_view.orthographic ? glm::dot(c, m_view.forward) : glm::length(c);
    it.order = uint32_t(m_items.size());
    it.instance.color = material->color().ToVec4();
    it.instance.st = material->MainTextureST();
    // An offset into m_staging for now; Build copies the range into vertices in draw order.
    it.firstVertex = m_staging.size();
    it.vertexCount = count;
    m_staging.insert(m_staging.end(), verts, verts + count);
    m_items.push_back(it);
}

void RenderList::Build(const RenderView& view, const std::vector<Renderer*>& renderers)
{
    m_view = view;
    m_items.clear();
    instances.clear();
    vertices.clear();
    m_staging.clear();
    batches.clear();
    culled = 0;
    // Must come before the renderers emit, since Visible tests against these planes.
    FrustumPlanes(view.projection * view.view, m_planes);

    for (Renderer* r : renderers)
    {
        if (!r->isActiveAndEnabled()) continue;
        const int layer = r->gameObject()->layer();
        // Layer 3 is drawn when bit 3 of the mask is set. Renderers skipped here do not count as
        // culled.
        if (((view.cullingMask >> layer) & 1u) == 0) continue;
        r->Emit(*this); // culls itself through Visible()
    }

    // Opaque: by queue, then state (key, mesh, texture), so equal draws sit together; near
    // to far inside a batch helps early depth rejection. Transparent: far to near.
    m_order.resize(m_items.size());
    // Only indices are sorted; the items stay put, which the comparison relies on when it looks
    // them up.
    for (uint32_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    // The line between opaque and transparent lies halfway between the two standard queues, so a
    // custom queue falls on the nearer side.
    const auto transparent = [](const Item& it)
    { return it.queue >= (Shader::QUEUE_OPAQUE + Shader::QUEUE_TRANSPARENT) / 2; };
    std::sort(m_order.begin(), m_order.end(),
              [&](uint32_t ia, uint32_t ib)
              {
                  const Item& a = m_items[ia];
                  const Item& b = m_items[ib];
                  if (a.queue != b.queue) return a.queue < b.queue;
                  if (transparent(a))
                  {
                      if (a.depth != b.depth) return a.depth > b.depth;
                      // std::sort does not keep equal elements in order, so the emission order
                      // settles ties; otherwise equal depths could flicker between frames.
                      return a.order < b.order;
                  }
                  if (a.key != b.key) return a.key < b.key;
                  if (a.mesh != b.mesh) return a.mesh < b.mesh;
                  if (a.texture != b.texture) return a.texture < b.texture;
                  if (a.depth != b.depth) return a.depth < b.depth;
                  return a.order < b.order;
              });

    for (uint32_t idx : m_order)
    {
        const Item& it = m_items[idx];
        DrawBatch* last = batches.empty() ? nullptr : &batches.back();
        // Only the batch just before is compared. Transparent items sorted by depth as A, B, A
        // therefore give three batches, since joining both A would break the back-to-front order.
        const bool same = last && last->key == it.key && last->mesh == it.mesh &&
                          last->texture == it.texture && last->queue == it.queue;
        if (it.mesh)
        {
            if (!same)
            {
                DrawBatch b;
                b.mesh = it.mesh;
                b.material = it.material;
                b.texture = it.texture;
                b.key = it.key;
                b.queue = it.queue;
                b.firstInstance = instances.size();
                batches.push_back(b);
                // push_back may move the batches, so the pointer is taken afresh.
                last = &batches.back();
            }
            // Colour and texture transform travel with each instance, so meshes that differ only
            // in these can share a batch. Items A, A, B give batches starting at instance 0 with
            // count 2 and at instance 2 with count 1.
            instances.push_back(it.instance);
            ++last->instanceCount;
        }
        else
        {
            // Dynamic triangles carry their colour in the vertices; the material colour must
            // match too, since it is applied to the whole draw.
            const bool merge = same && last->material->color() == it.material->color() &&
                               last->material->MainTextureST() == it.material->MainTextureST();
            if (!merge)
            {
                DrawBatch b;
                b.mesh = nullptr;
                b.material = it.material;
                b.texture = it.texture;
                b.key = it.key;
                b.queue = it.queue;
                b.firstVertex = vertices.size();
                batches.push_back(b);
                last = &batches.back();
            }
            // Copied in draw order so that merged runs are contiguous.
            vertices.insert(vertices.end(), m_staging.begin() + ptrdiff_t(it.firstVertex),
                            m_staging.begin() + ptrdiff_t(it.firstVertex + it.vertexCount));
            last->vertexCount += it.vertexCount;
        }
    }
}
} // namespace Engine
