// UI images: Image (a sprite or plain colour; simple, nine-sliced, or filled linearly or
// radially by fillAmount) and RawImage (any texture with a uv rectangle, e.g. a camera's target).
#pragma once

#include "engine/core/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace Engine
{
class Texture;

enum class ImageType
{
    Simple,
    Sliced,
    Filled
};
TOLLBROOK_ENUM(ImageType, {"Simple", 0}, {"Sliced", 1}, {"Filled", 2})

// Fill origins by method: Horizontal 0 Left, 1 Right; Vertical 0 Bottom, 1 Top;
// Radial90 0 BottomLeft, 1 TopLeft, 2 TopRight, 3 BottomRight; Radial180 0 Bottom, 1 Left,
// 2 Top, 3 Right; Radial360 0 Bottom, 1 Right, 2 Top, 3 Left.
enum class FillMethod
{
    Horizontal,
    Vertical,
    Radial90,
    Radial180,
    Radial360
};
TOLLBROOK_ENUM(FillMethod, {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3},
               {"Radial360", 4})

class Image : public Graphic
{
public:
    Sprite* sprite() const { return m_sprite.Get(); }
    const AssetRef<Sprite>& spriteRef() const { return m_sprite; }
    void SetSprite(const AssetRef<Sprite>& sprite) { m_sprite = sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { m_sprite = AssetRef<Sprite>(std::move(sprite)); }

    ImageType type() const { return m_type; }
    void SetType(ImageType t) { m_type = t; }
    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod m) { m_fillMethod = m; }
    int fillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int o) { m_fillOrigin = o; }
    float fillAmount() const { return m_fillAmount; }
    // Clamped to [0, 1].
    void SetFillAmount(float amount);
    bool fillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool cw) { m_fillClockwise = cw; }
    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool v) { m_preserveAspect = v; }

    // Sizes the rectangle to the sprite's native size.
    void SetNativeSize();
    Vec2 PreferredSize() const override;

    void PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float pixelScale) override;

    void Fields(FieldVisitor& f) override
    {
        Graphic::Fields(f);
        f("m_sprite", m_sprite);
        f("m_type", m_type);
        f("m_fillMethod", m_fillMethod);
        f("m_fillOrigin", m_fillOrigin);
        f("m_fillAmount", m_fillAmount);
        f("m_fillClockwise", m_fillClockwise);
        f("m_preserveAspect", m_preserveAspect);
    }

private:
    AssetRef<Sprite> m_sprite;
    ImageType m_type = ImageType::Simple;
    FillMethod m_fillMethod = FillMethod::Radial360;
    int m_fillOrigin = 0;
    float m_fillAmount = 1.0f;
    bool m_fillClockwise = true;
    bool m_preserveAspect = false;
};

class RawImage : public Graphic
{
public:
    const Texture* texture() const;
    void SetTexture(std::shared_ptr<Texture> texture);
    // x, y, width, height in uv space.
    Vec4 uvRect() const { return m_uvRect; }
    void SetUvRect(Vec4 r) { m_uvRect = r; }

    void PopulateMesh(std::vector<UiVertex>& out, const Texture*& texture, float pixelScale) override;

    void Fields(FieldVisitor& f) override
    {
        Graphic::Fields(f);
        f("m_texture", m_texture);
        f("m_uvRect", m_uvRect);
    }

private:
    AssetRef<Texture> m_texture;
    Vec4 m_uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

namespace UiMesh
{
// An axis-aligned quad [local units] with a uv rectangle.
void AddQuad(std::vector<UiVertex>& out, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax,
             Color color = Color::White());
} // namespace UiMesh
} // namespace Engine
