// Renderer base, mesh filter and renderer, and the world-space sprite renderer.
#include "engine/render/Renderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Registry.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/RenderList.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"

namespace Engine
{
// Decides which material and geometry a mesh or sprite draws with and hands them to the render
// list of each view. Enabling puts a renderer in the render system's list; its Emit then runs for
// each list built, works out world bounds, stops if they are out of view and otherwise adds a mesh
// instance or two triangles. Materials and meshes are resolved lazily and cached, so the setters
// and field reads have to drop what has gone stale.
TOLLBROOK_REGISTER_COMPONENT(MeshFilter, "MeshFilter");
TOLLBROOK_REGISTER_COMPONENT(MeshRenderer, "MeshRenderer");
TOLLBROOK_REGISTER_COMPONENT(SpriteRenderer, "SpriteRenderer");

// ---- Renderer ----

Material* Renderer::material()
{
    // The copy is taken once, so later edits to the shared material don't reach it. It is also a
    // separate material from then on, so call this only to change something; DrawMaterial() is
    // enough for reading.
    if (!m_instance)
    {
        const Material* source = DrawMaterial();
        if (!source) return nullptr;
        m_instance = std::make_shared<Material>(*source);
    }
    return m_instance.get();
}

// Leaves the shared material alone; passing nullptr drops the instance and goes back to it.
void Renderer::SetMaterial(std::shared_ptr<Material> material)
{
    m_instance = std::move(material);
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material)
{
    m_shared = std::move(material);
    // An instance outranks the shared material in DrawMaterial(), so the old one would hide the
    // new material if it stayed. Changes made to it, such as a tint, are lost.
    m_instance.reset();
}

const Material* Renderer::DrawMaterial() const
{
    if (m_instance) return m_instance.get();
    if (m_shared) return m_shared.get();
    // A missing shader isn't remembered: the lookup is tried again on the next call.
    if (!m_default)
    {
        auto shader = Shader::Find(DefaultShader());
        if (!shader) return nullptr;
        m_default = std::make_shared<Material>(shader);
        m_default->name = DefaultShader();
    }
    return m_default.get();
}

void Renderer::ShadowFields(FieldVisitor& f)
{
    f("m_castShadows", m_castShadows);
    f("m_receiveShadows", m_receiveShadows);
}

void Renderer::OnEnable()
{
    if (World* w = World::Current())
    {
        w->GetOrCreateSystem<RenderSystem>()->AddRenderer(this);
        m_registered = true;
    }
}

void Renderer::OnDisable()
{
    // The flag is set only if a world took the registration. It also makes the second call, from
    // OnDestroy after a normal disable, do nothing.
    if (!m_registered) return;
    m_registered = false;
    if (World* w = World::Current())
        if (RenderSystem* rs = w->GetSystem<RenderSystem>()) rs->RemoveRenderer(this);
}

void Renderer::OnDestroy()
{
    OnDisable();
}

// ---- MeshFilter ----

const std::shared_ptr<Mesh>& MeshFilter::mesh() const
{
    // The cached mesh comes first, then the asset, then the primitive, which also steps in if the
    // asset yields no mesh. Code that changes either source must reset m_mesh, or the old mesh
    // goes on being drawn.
    if (!m_mesh && m_meshAsset) m_mesh = m_meshAsset.Shared();
    if (!m_mesh && m_primitive != PrimitiveType::None) m_mesh = Mesh::Primitive(m_primitive);
    return m_mesh;
}

void MeshFilter::SetMesh(std::shared_ptr<Mesh> mesh)
{
    // Both other sources are cleared, so SetMesh(nullptr) leaves nothing to draw instead of
    // falling back to one of them.
    m_meshAsset.Clear();
    m_mesh = std::move(mesh);
    m_primitive = PrimitiveType::None;
}

void MeshFilter::SetPrimitive(PrimitiveType type)
{
    m_meshAsset.Clear();
    m_primitive = type;
    m_mesh = Mesh::Primitive(type);
}

void MeshFilter::Fields(FieldVisitor& f)
{
    // The cache is dropped only if a read changed a source, so a mesh built in code survives a
    // read that leaves both as they were.
    const PrimitiveType before = m_primitive;
    const Mesh* assetBefore = m_meshAsset.Get();
    f("m_mesh", m_primitive);
    f("m_meshAsset", m_meshAsset);
    if (f.IsReading() && (m_primitive != before || m_meshAsset.Get() != assetBefore)) m_mesh.reset();
}

// ---- MeshRenderer ----

void MeshRenderer::OnCreate()
{
    // Compared first because SetSharedMaterial would discard an instance made earlier.
    if (m_material && m_shared != m_material.Shared()) SetSharedMaterial(m_material.Shared());
    if (!(m_color == Color::White()))
    {
        // material() makes the private copy, so the tint doesn't spread to others sharing the
        // asset. It multiplies per channel: 0.8 tinted by 0.5 gives 0.4, and running this again on
        // the same instance would give 0.2.
        Material* m = material();
        if (m)
        {
            const Color c = m->color();
            m->SetColor({c.r * m_color.r, c.g * m_color.g, c.b * m_color.b, c.a * m_color.a});
        }
    }
}

void MeshRenderer::Fields(FieldVisitor& f)
{
    f("m_material", m_material);
    f("m_color", m_color);
    f("sortingOrder", sortingOrder);
    ShadowFields(f);
    if (f.IsReading() && m_material) SetSharedMaterial(m_material.Shared());
}

bool MeshRenderer::WorldBounds(Bounds& out) const
{
    const MeshFilter* mf = gameObject()->GetComponent<MeshFilter>();
    const Mesh* mesh = mf ? mf->mesh().get() : nullptr;
    if (!mesh) return false;
    out = TransformBounds(mesh->GetBounds(), transform()->localToWorldMatrix());
    return true;
}

void MeshRenderer::Emit(RenderList& list)
{
    const MeshFilter* mf = gameObject()->GetComponent<MeshFilter>();
    const Mesh* mesh = mf ? mf->mesh().get() : nullptr;
    const Material* mat = DrawMaterial();
    if (!mesh || !mat || mesh->indices.empty()) return;
    const Mat4 model = transform()->localToWorldMatrix();
    const Bounds bounds = TransformBounds(mesh->GetBounds(), model);
    // Bounds are tested in world space, after the transform, so a culled mesh costs no list entry.
    if (!list.Visible(bounds)) return;
    list.AddMesh(this, mesh, mat, model, bounds);
}

// ---- SpriteRenderer ----

void SpriteRenderer::SetSprite(std::shared_ptr<Texture> texture, Vec4 uvRect)
{
    m_sprite = AssetRef<Texture>(std::move(texture));
    m_uvRect = uvRect;
}

void SpriteRenderer::Fields(FieldVisitor& f)
{
    f("m_sprite", m_sprite);
    f("m_uvRect", m_uvRect);
    f("m_color", m_color);
    f("m_flipX", m_flipX);
    f("m_flipY", m_flipY);
    f("m_pixelsPerUnit", m_pixelsPerUnit);
    f("m_material", m_material);
    f("sortingOrder", sortingOrder);
    ShadowFields(f);
    if (f.IsReading() && m_material) SetSharedMaterial(m_material.Shared());
}

Vec2 SpriteRenderer::Size() const
{
    const Texture* t = m_sprite.Get();
    // Zero or negative values fall back to 100, which avoids a division by zero or a mirrored
    // size.
    const float ppu = m_pixelsPerUnit > 0 ? m_pixelsPerUnit : 100.0f;
    if (!t) return {1, 1};
    // A texture 200 pixels wide showing u from 0 to 0.5 at 100 pixels per unit is 200 * 0.5 / 100
    // = 1 m wide. Without a texture the quad is 1 x 1.
    return {float(t->Width()) * (m_uvRect.z - m_uvRect.x) / ppu,
            float(t->Height()) * (m_uvRect.w - m_uvRect.y) / ppu};
}

bool SpriteRenderer::WorldBounds(Bounds& out) const
{
    const Vec2 s = Size();
    Bounds local;
    local.extents = Vec3(s.x * 0.5f, s.y * 0.5f, 0.0f);
    out = TransformBounds(local, transform()->localToWorldMatrix());
    return true;
}

void SpriteRenderer::Emit(RenderList& list)
{
    const Material* mat = DrawMaterial();
    Bounds bounds;
    // The order matters: WorldBounds fills bounds before Visible reads it.
    if (!mat || !WorldBounds(bounds) || !list.Visible(bounds)) return;
    const Mat4 m = transform()->localToWorldMatrix();
    const Vec2 h = Size() * 0.5f;
    float u0 = m_uvRect.x, u1 = m_uvRect.z, v0 = m_uvRect.y, v1 = m_uvRect.w;
    // Flipping swaps texture coordinates, not corners, so the winding and the bounds stay the
    // same.
    if (m_flipX) std::swap(u0, u1);
    if (m_flipY) std::swap(v0, v1);
    // Dynamic triangles carry no model matrix, so the corners are moved to world space here.
    const auto p = [&](float x, float y) { return Vec3(m * Vec4(x, y, 0, 1)); };
    const DynamicVertex a{p(-h.x, -h.y), {u0, v0}, m_color}, b{p(h.x, -h.y), {u1, v0}, m_color},
        c{p(h.x, h.y), {u1, v1}, m_color}, d{p(-h.x, h.y), {u0, v1}, m_color};
    // The corners run round the quad from (-x, -y), and both triangles share the diagonal a-c.
    const DynamicVertex tris[6] = {a, b, c, a, c, d};
    // Column 3 of the matrix is the translation, so translucent sprites are sorted by their pivot.
    list.AddTriangles(mat, m_sprite.Get(), tris, 6, Vec3(m[3]));
}
} // namespace Engine
