// Material values, batch keys and the material asset loader.
#include "engine/render/Material.h"

#include "engine/core/Assets.h"
#include "engine/core/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <cstring>
#include <map>
#include <set>

namespace Engine
{
namespace
{
// Holds property values by name, answers how they blend and sort, and condenses them into a key
// for batching. Setters write into one map and mark the key dirty; BatchKey rebuilds it on the
// next request by feeding shader, texture, blend mode, queue and values through the hash helpers.
// ValuesByProperty keeps a second cache, pointers into that map in the shader's order, which it
// checks against the shader and the value count. LoadAsset reads a whole JSON file into locals
// first and then fills a new material through the same setters.
uint64_t Mix(uint64_t h, uint64_t v)
{
    // 64-bit FNV-1a over the value's bytes, one step per call.
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0x100000001b3ull;
}

uint64_t HashFloats(uint64_t h, const float* f, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        uint32_t bits;
        // Hashes the exact bit pattern, so even tiny differences in value count as different.
        std::memcpy(&bits, &f[i], 4);
        h = Mix(h, bits);
    }
    return h;
}

uint64_t HashString(uint64_t h, const std::string& s)
{
    for (unsigned char c : s)
        h = Mix(h, c);
    return h;
}

} // namespace

Material::Material(std::shared_ptr<Shader> shader) : m_shader(std::move(shader)) {}

// The caches are left out on purpose: m_byProperty points into the other material's map, and the
// key starts dirty and is rebuilt. Shader and textures are shared, not duplicated.
Material::Material(const Material& other)
    : name(other.name + " (Instance)"), renderQueue(other.renderQueue), m_shader(other.m_shader),
      m_mainTexture(other.m_mainTexture), m_mainST(other.m_mainST), m_values(other.m_values),
      m_color(other.m_color), m_hasColor(other.m_hasColor)
{
}

const std::vector<const Material::Value*>& Material::ValuesByProperty() const
{
    // Overwriting a value needs no rebuild, because map entries stay at their address and the
    // pointers see the new content. Only a new entry, seen by the count, or another shader can
    // change which pointers belong here.
    if (m_byPropertyShader != m_shader.get() || m_byPropertyCount != m_values.size() ||
        (m_shader && m_byProperty.size() != m_shader->properties.size()))
    {
        m_byProperty.clear();
        if (m_shader)
            for (const ShaderProperty& prop : m_shader->properties)
            {
                // One slot per property, null when unset, so that the index matches the shader's
                // property list.
                const auto it = m_values.find(prop.name);
                m_byProperty.push_back(it != m_values.end() ? &it->second : nullptr);
            }
        m_byPropertyShader = m_shader.get();
        m_byPropertyCount = m_values.size();
    }
    return m_byProperty;
}

std::shared_ptr<Material> Material::Create(const std::string& shaderName, Color color)
{
    auto m = std::make_shared<Material>(Shader::Find(shaderName));
    m->name = shaderName;
    m->SetColor(color);
    return m;
}

void Material::SetShader(std::shared_ptr<Shader> shader)
{
    // Values stay stored by name, so those the new shader also declares carry over.
    m_shader = std::move(shader);
    Changed();
}

void Material::SetMainTexture(std::shared_ptr<Texture> texture)
{
    m_mainTexture = std::move(texture);
    Changed();
}

void Material::SetFloat(const std::string& property, float value)
{
    Value& v = m_values[property];
    v.type = ShaderProperty::Type::Float;
    v.v = Vec4(value, 0, 0, 0);
    if (property == "_Color") m_hasColor = false;
    if (property != "_Color") Changed();
}

float Material::GetFloat(const std::string& property) const
{
    // Reads the x component whatever type was set, so a vector or colour answers with its first
    // number.
    if (auto it = m_values.find(property); it != m_values.end()) return it->second.v.x;
    if (m_shader)
        if (const ShaderProperty* p = m_shader->FindProperty(property)) return p->defaultValue.x;
    return 0.0f;
}

void Material::SetColor(const std::string& property, const Color& value)
{
    Value& v = m_values[property];
    v.type = ShaderProperty::Type::Color;
    v.v = value.ToVec4();
    if (property == "_Color")
    {
        // The copy behind color() must follow the map entry, so both are written here.
        m_color = value;
        m_hasColor = true;
    }
    // _Color travels per instance, so only its translucency affects batching.
    Changed();
}

Color Material::GetColor(const std::string& property) const
{
    return Color::FromVec4(GetVector(property));
}

void Material::SetVector(const std::string& property, const Vec4& value)
{
    Value& v = m_values[property];
    v.type = ShaderProperty::Type::Vector;
    v.v = value;
    // The cached colour no longer matches the map, so color() goes back to looking it up.
    if (property == "_Color") m_hasColor = false;
    Changed();
}

Vec4 Material::GetVector(const std::string& property) const
{
    if (auto it = m_values.find(property); it != m_values.end()) return it->second.v;
    if (m_shader)
        if (const ShaderProperty* p = m_shader->FindProperty(property)) return p->defaultValue;
    // An unset _Color is white, so a material without a shader or default is not drawn black and
    // invisible.
    return property == "_Color" ? Vec4(1) : Vec4(0);
}

void Material::SetVectorArray(const std::string& property, const std::vector<Vec4>& values)
{
    Value& v = m_values[property];
    v.type = ShaderProperty::Type::VectorArray;
    v.array = values;
    Changed();
}

std::vector<Vec4> Material::GetVectorArray(const std::string& property) const
{
    if (auto it = m_values.find(property); it != m_values.end()) return it->second.array;
    return {};
}

void Material::SetTexture(const std::string& property, std::shared_ptr<Texture> texture)
{
    // The main texture lives in its own member, not in the map; GetTexture makes the same
    // exception.
    if (property == "_MainTex")
    {
        SetMainTexture(std::move(texture));
        return;
    }
    Value& v = m_values[property];
    v.type = ShaderProperty::Type::Texture;
    v.texture = std::move(texture);
    Changed();
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& property) const
{
    if (property == "_MainTex") return m_mainTexture;
    if (auto it = m_values.find(property); it != m_values.end()) return it->second.texture;
    return nullptr;
}

bool Material::HasProperty(const std::string& property) const
{
    return m_shader && m_shader->FindProperty(property) != nullptr;
}

bool Material::IsTransparent() const
{
    return EffectiveBlend() != BlendMode::Opaque;
}

BlendMode Material::EffectiveBlend() const
{
    const BlendMode b = m_shader ? m_shader->blend : BlendMode::Opaque;
    // Only an opaque shader is switched to Alpha: a colour alpha of 0.5 does it, 1 does not. A
    // shader that already blends keeps its mode.
    if (b == BlendMode::Opaque && color().a < 0.999f) return BlendMode::Alpha;
    return b;
}

int Material::RenderQueue() const
{
    // An explicit queue wins, even for a translucent material.
    if (renderQueue >= 0) return renderQueue;
    const int q = m_shader ? m_shader->queue : Shader::QUEUE_OPAQUE;
    // Only raises the queue; a shader already at or past the transparent queue keeps its own.
    if (IsTransparent() && q < Shader::QUEUE_TRANSPARENT) return Shader::QUEUE_TRANSPARENT;
    return q;
}

uint64_t Material::BatchKey() const
{
    if (!m_keyDirty) return m_key;
    uint64_t h = 0xcbf29ce484222325ull;
    // Shader and textures count by address, so two separately created textures with equal content
    // give different keys.
    h = Mix(h, reinterpret_cast<uintptr_t>(m_shader.get()));
    h = Mix(h, reinterpret_cast<uintptr_t>(m_mainTexture.get()));
    // The alpha of _Color enters only through the blend mode and queue: fading from 0.8 to 0.5
    // keeps the key, fading from 1 to 0.8 changes it for an opaque shader.
    h = Mix(h, uint64_t(EffectiveBlend()));
    h = Mix(h, uint64_t(int64_t(RenderQueue())));
    // The map iterates in name order, so the order in which values were set does not matter.
    for (const auto& [n, v] : m_values)
    {
        if (n == "_Color") continue;
        h = HashString(h, n);
        h = HashFloats(h, &v.v.x, 4);
        for (const Vec4& a : v.array)
            h = HashFloats(h, &a.x, 4);
        h = Mix(h, reinterpret_cast<uintptr_t>(v.texture.get()));
    }
    m_key = h;
    m_keyDirty = false;
    return m_key;
}

std::shared_ptr<Material> Material::LoadAsset(const std::string& assetPath, std::string& error)
{
    AssetRef<Shader> shader;
    Color color = Color::White();
    AssetRef<Texture> mainTexture;
    Vec2 mainTextureScale{1}, mainTextureOffset{0};
    std::map<std::string, float> floats;
    std::map<std::string, Color> colors;
    std::map<std::string, std::vector<float>> vectors;
    std::map<std::string, std::vector<std::vector<float>>> vectorArrays;
    std::map<std::string, AssetRef<Texture>> textures;
    int renderQueue = -1;
    // These flags record which keys the file has, so that an absent one leaves the material's own
    // default in place, such as the shader's _Color.
    bool hasColor = false, hasMainTexture = false, hasScale = false, hasOffset = false, hasQueue = false;
    const auto fields = [&](JsonFieldReader& f)
    {
        // A shader or texture that can't be loaded costs only itself: the material's meshes then
        // draw flat in its colour (the renderer's fallback), untextured.
        f.LeaveOutBrokenAssets();
        if (!f("shader", shader)) f.FailAt("shader", "needs a shader asset path");
        hasColor = f("color", color);
        hasMainTexture = f("mainTexture", mainTexture);
        hasScale = f("mainTextureScale", mainTextureScale);
        hasOffset = f("mainTextureOffset", mainTextureOffset);
        f("floats", floats);
        f("colors", colors);
        f("vectors", vectors);
        f("vectorArrays", vectorArrays);
        f("textures", textures);
        hasQueue = f("renderQueue", renderQueue);
        const auto check = [&](const std::vector<float>& v, const std::string& where)
        {
            // A bad length is reported with its place in the file, such as vectorArrays.name[2].
            if (v.size() < 2 || v.size() > 4) f.FailAt(where, "expected 2 to 4 numbers");
        };
        for (const auto& [n, v] : vectors)
            check(v, "vectors." + n);
        for (const auto& [n, list] : vectorArrays)
            for (size_t i = 0; i < list.size(); ++i)
                check(list[i], "vectorArrays." + n + "[" + std::to_string(i) + "]");
    };
    if (!ReadAssetFields(assetPath, "a material", fields, error)) return nullptr;
    const auto vec4 = [](const std::vector<float>& v)
    {
        // Missing components become zero: [1, 2] turns into (1, 2, 0, 0).
        Vec4 out{0};
        for (size_t i = 0; i < v.size() && i < 4; ++i)
            out[int(i)] = v[i];
        return out;
    };
    auto m = std::make_shared<Material>(shader.Shared());
    m->name = assetPath;
    if (hasColor) m->SetColor(color);
    if (hasMainTexture) m->SetMainTexture(mainTexture.Shared());
    if (hasScale) m->SetMainTextureScale(mainTextureScale);
    if (hasOffset) m->SetMainTextureOffset(mainTextureOffset);
    // Later groups overwrite earlier ones on the same name: an entry _Color under colors replaces
    // the color key, and _MainTex under textures replaces mainTexture.
    for (const auto& [n, v] : floats)
        m->SetFloat(n, v);
    for (const auto& [n, c] : colors)
        m->SetColor(n, c);
    for (const auto& [n, v] : vectors)
        m->SetVector(n, vec4(v));
    for (const auto& [n, list] : vectorArrays)
    {
        std::vector<Vec4> values;
        for (const auto& v : list)
            values.push_back(vec4(v));
        m->SetVectorArray(n, values);
    }
    for (const auto& [n, t] : textures)
        m->SetTexture(n, t.Shared());
    if (hasQueue) m->renderQueue = renderQueue;
    return m;
}
} // namespace Engine
