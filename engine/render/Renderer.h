// What draws in the world: the Renderer base (material ownership, layers through the object,
// visibility), MeshFilter + MeshRenderer, and the world-space SpriteRenderer. Line, trail and
// particle renderers and world text derive from Renderer in their own files.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>

namespace Engine
{
class Camera;
class RenderList;
class Texture;

class Renderer : public Behaviour
{
public:
    // The renderer's own material instance, copied from the shared one on first use; changing
    // it (colour, alpha) affects this renderer only.
    Material* material();
    void SetMaterial(std::shared_ptr<Material> material);
    // The asset (or code-made material) this renderer was given; shared with other renderers.
    Material* sharedMaterial() const { return m_shared.get(); }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // What draws: the instance if made, else the shared material, else the default one.
    const Material* DrawMaterial() const;
    bool HasMaterialInstance() const { return m_instance != nullptr; }

    // Translucent draws with the same depth are ordered by this, then by emission.
    int sortingOrder = 0;
    // Into the light's shadow map (opaque meshes only: lines, trails, particles, sprites, text
    // and translucent materials cast none), and darkened by it (lit materials only).
    bool m_castShadows = true;
    bool m_receiveShadows = true;

    // Adds this renderer's draws for a view (called only when enabled and active); skips them
    // when list.Visible(bounds) says the renderer is outside the view.
    virtual void Emit(RenderList& list) = 0;
    // [world]; false when there is nothing to draw.
    virtual bool WorldBounds(Bounds& out) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    // The shadow flags, for the field lists of the renderers.
    void ShadowFields(FieldVisitor& f);
    // The shader name for renderers without a material ("Lit", "Sprite", "Particle").
    virtual const char* DefaultShader() const { return "Lit"; }
    std::shared_ptr<Material> m_shared;
    std::shared_ptr<Material> m_instance;

private:
    mutable std::shared_ptr<Material> m_default;
    bool m_registered = false;
};

// Which mesh a MeshRenderer on the same object draws: a primitive ("m_mesh": "Cube"), a model
// kit asset ("m_meshAsset": "meshes/kit/Rock_A.json") or one built in code.
class MeshFilter final : public Component
{
public:
    const std::shared_ptr<Mesh>& mesh() const;
    void SetMesh(std::shared_ptr<Mesh> mesh);
    void SetPrimitive(PrimitiveType type);
    PrimitiveType primitive() const { return m_primitive; }
    void Fields(FieldVisitor& f) override;

    AssetRef<Mesh> m_meshAsset; // wins over m_mesh when set

private:
    PrimitiveType m_primitive = PrimitiveType::None;
    mutable std::shared_ptr<Mesh> m_mesh;
};

class MeshRenderer final : public Renderer
{
public:
    void OnCreate() override;
    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

    AssetRef<Material> m_material; // the shared material asset
    // Multiplies the material colour of this renderer's instance at creation (a tint per
    // object without a material asset per colour). White leaves the material as it is.
    Color m_color = Color::White();
};

// A textured quad in the object's x-y plane, facing -z (the camera), centred on the pivot;
// its size is the texture's pixels / m_pixelsPerUnit [m].
class SpriteRenderer final : public Renderer
{
public:
    void Emit(RenderList& list) override;
    bool WorldBounds(Bounds& out) const override;
    void Fields(FieldVisitor& f) override;

    // A sub-rectangle of a texture (x0, y0, x1, y1 in uv) from an atlas or a sprite sheet.
    void SetSprite(std::shared_ptr<Texture> texture, Vec4 uvRect = {0, 0, 1, 1});
    const Texture* sprite() const { return m_sprite.Get(); }

    AssetRef<Texture> m_sprite;
    Vec4 m_uvRect{0, 0, 1, 1};
    Color m_color = Color::White();
    bool m_flipX = false;
    bool m_flipY = false;
    float m_pixelsPerUnit = 100.0f;
    AssetRef<Material> m_material; // optional; the Sprite shader otherwise

protected:
    const char* DefaultShader() const override { return "Sprite"; }

private:
    Vec2 Size() const;
};
} // namespace Engine
