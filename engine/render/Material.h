// A shader plus the values of its properties. Renderers own an instance (a copy) so that
// fading or tinting one object never changes another; the asset stays shared.
//     materials/Ground.json: {"shader": "shaders/Lit.json", "color": [0.4, 0.6, 0.3, 1],
//                             "mainTexture": "textures/grass.png", "mainTextureScale": [4, 4],
//                             "floats": {"_Glossiness": 0.2}, "colors": {}, "vectors": {}}
// A material whose _Color alpha is below 1 draws translucent (blended, sorted back to front).
#pragma once

#include "engine/core/Math.h"
#include "engine/render/Shader.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Texture;

class Material
{
public:
    explicit Material(std::shared_ptr<Shader> shader);
    // A copy is an instance: same shader, same values, changed independently.
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    // Errors name the file and the JSON path.
    static std::shared_ptr<Material> LoadAsset(const std::string& assetPath, std::string& error);
    // A fresh material of a named shader ("Lit", "Unlit", "Sprite", ...).
    static std::shared_ptr<Material> Create(const std::string& shaderName, Color color = Color::White());

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return m_shader; }
    void SetShader(std::shared_ptr<Shader> shader);

    // The usual names: _Color and _MainTex (with its offset and scale).
    Color color() const { return m_hasColor ? m_color : GetColor("_Color"); }
    void SetColor(const Color& c) { SetColor("_Color", c); }
    const std::shared_ptr<Texture>& mainTexture() const { return m_mainTexture; }
    void SetMainTexture(std::shared_ptr<Texture> texture);
    Vec2 mainTextureScale() const { return m_mainST.scale; }
    Vec2 mainTextureOffset() const { return m_mainST.offset; }
    void SetMainTextureScale(Vec2 s) { m_mainST.scale = s; }
    void SetMainTextureOffset(Vec2 o) { m_mainST.offset = o; }
    // (scale.x, scale.y, offset.x, offset.y)
    Vec4 MainTextureST() const { return {m_mainST.scale, m_mainST.offset}; }

    // Named values. Getters return the value set here, else the shader's default, else zero.
    void SetFloat(const std::string& property, float value);
    float GetFloat(const std::string& property) const;
    void SetInt(const std::string& property, int value) { SetFloat(property, float(value)); }
    int GetInt(const std::string& property) const { return int(GetFloat(property)); }
    void SetColor(const std::string& property, const Color& value);
    Color GetColor(const std::string& property) const;
    void SetVector(const std::string& property, const Vec4& value);
    Vec4 GetVector(const std::string& property) const;
    // Longer arrays than the shader's uniform are cut to its size when drawn.
    void SetVectorArray(const std::string& property, const std::vector<Vec4>& values);
    std::vector<Vec4> GetVectorArray(const std::string& property) const;
    void SetTexture(const std::string& property, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(const std::string& property) const;

    // True when the shader declares the property (as the usual engines answer it).
    bool HasProperty(const std::string& property) const;

    // -1: the shader's queue; a translucent colour moves an opaque shader to the transparent queue.
    int renderQueue = -1;
    int RenderQueue() const;
    bool IsTransparent() const;
    BlendMode EffectiveBlend() const;

    // Draws whose materials share this key can share a draw call: everything but the
    // per-instance _Color and _MainTex scale/offset.
    uint64_t BatchKey() const;

    // ---- for the GL backend ----
    struct Value
    {
        ShaderProperty::Type type = ShaderProperty::Type::Float;
        Vec4 v{0};
        std::vector<Vec4> array;
        std::shared_ptr<Texture> texture;
    };
    const std::map<std::string, Value>& Values() const { return m_values; }
    // The value set for each of the shader's properties, in the shader's order (nullptr: the
    // shader's default); kept between draws, so drawing looks nothing up by name.
    const std::vector<const Value*>& ValuesByProperty() const;

private:
    void Changed() { m_keyDirty = true; }

    struct ST
    {
        Vec2 scale{1, 1};
        Vec2 offset{0, 0};
    };
    std::shared_ptr<Shader> m_shader;
    std::shared_ptr<Texture> m_mainTexture;
    ST m_mainST;
    std::map<std::string, Value> m_values; // _Color lives here too
    // _Color once set, read without a lookup: every draw asks for it.
    Color m_color;
    bool m_hasColor = false;
    mutable uint64_t m_key = 0;
    mutable bool m_keyDirty = true;
    // ValuesByProperty(), for this shader and this many values (values are never removed).
    mutable std::vector<const Value*> m_byProperty;
    mutable const Shader* m_byPropertyShader = nullptr;
    mutable size_t m_byPropertyCount = 0;
};
} // namespace Engine
