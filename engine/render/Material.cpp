// Material values, batch keys and the material asset loader.
#include "engine/render/Material.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"

#include <cstring>
#include <set>

namespace Engine
{
namespace
{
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

bool ReadNumbers(const nlohmann::json& j, float* out, size_t minCount, size_t maxCount)
{
    if (j.is_number() && minCount <= 1)
    {
        out[0] = j.get<float>();
        return true;
    }
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return false;
    for (size_t i = 0; i < j.size(); ++i)
    {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool ReadColor(const nlohmann::json& j, Color& c)
{
    if (j.is_string())
    {
        const std::string s = j;
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        unsigned v[4] = {0, 0, 0, 255};
        for (size_t i = 0; i + 1 < s.size() - 1 && i / 2 < 4; i += 2)
        {
            char* end = nullptr;
            const std::string byte = s.substr(1 + i, 2);
            v[i / 2] = unsigned(std::strtoul(byte.c_str(), &end, 16));
            if (end != byte.c_str() + 2) return false;
        }
        c = {float(v[0]) / 255.0f, float(v[1]) / 255.0f, float(v[2]) / 255.0f, float(v[3]) / 255.0f};
        return true;
    }
    float f[4] = {1, 1, 1, 1};
    if (!ReadNumbers(j, f, 3, 4)) return false;
    c = {f[0], f[1], f[2], f[3]};
    return true;
}
} // namespace

Material::Material(std::shared_ptr<Shader> shader) : m_shader(std::move(shader)) {}

Material::Material(const Material& other)
    : name(other.name + " (Instance)"), renderQueue(other.renderQueue), m_shader(other.m_shader),
      m_mainTexture(other.m_mainTexture), m_mainST(other.m_mainST), m_values(other.m_values),
      m_color(other.m_color), m_hasColor(other.m_hasColor)
{
}

const std::vector<const Material::Value*>& Material::ValuesByProperty() const
{
    if (m_byPropertyShader != m_shader.get() || m_byPropertyCount != m_values.size() ||
        (m_shader && m_byProperty.size() != m_shader->properties.size()))
    {
        m_byProperty.clear();
        if (m_shader)
            for (const ShaderProperty& prop : m_shader->properties)
            {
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
    if (property == "_Color") m_hasColor = false;
    Changed();
}

Vec4 Material::GetVector(const std::string& property) const
{
    if (auto it = m_values.find(property); it != m_values.end()) return it->second.v;
    if (m_shader)
        if (const ShaderProperty* p = m_shader->FindProperty(property)) return p->defaultValue;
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
    if (b == BlendMode::Opaque && color().a < 0.999f) return BlendMode::Alpha;
    return b;
}

int Material::RenderQueue() const
{
    if (renderQueue >= 0) return renderQueue;
    const int q = m_shader ? m_shader->queue : Shader::QUEUE_OPAQUE;
    if (IsTransparent() && q < Shader::QUEUE_TRANSPARENT) return Shader::QUEUE_TRANSPARENT;
    return q;
}

uint64_t Material::BatchKey() const
{
    if (!m_keyDirty) return m_key;
    uint64_t h = 0xcbf29ce484222325ull;
    h = Mix(h, reinterpret_cast<uintptr_t>(m_shader.get()));
    h = Mix(h, reinterpret_cast<uintptr_t>(m_mainTexture.get()));
    h = Mix(h, uint64_t(EffectiveBlend()));
    h = Mix(h, uint64_t(int64_t(RenderQueue())));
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
    nlohmann::json j;
    if (!Assets::ReadJson(assetPath, j, error)) return nullptr;
    const auto fail = [&](const std::string& what)
    {
        error = assetPath + ": " + what;
        return nullptr;
    };
    if (!j.is_object()) return fail("expected an object");
    static const std::set<std::string> KNOWN = {
        "shader", "color",   "mainTexture",  "mainTextureScale", "mainTextureOffset", "floats",
        "colors", "vectors", "vectorArrays", "textures",         "renderQueue"};
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!KNOWN.count(it.key())) return fail(it.key() + ": unknown field");
    if (!j.contains("shader") || !j["shader"].is_string()) return fail("shader: needs a shader asset path");

    AssetRef<Shader> shader;
    std::string shaderError;
    if (!shader.Load(j["shader"].get<std::string>(), shaderError)) return fail("shader: " + shaderError);
    auto m = std::make_shared<Material>(shader.Shared());
    m->name = assetPath;

    const auto loadTexture = [&](const nlohmann::json& v, const std::string& where,
                                 std::shared_ptr<Texture>& out) -> bool
    {
        if (!v.is_string())
        {
            error = assetPath + ": " + where + ": expected a texture asset path";
            return false;
        }
        std::string why;
        out = Texture::LoadAsset(v.get<std::string>(), why);
        if (!out)
        {
            error = assetPath + ": " + where + ": " + why;
            return false;
        }
        return true;
    };

    if (j.contains("color"))
    {
        Color c;
        if (!ReadColor(j["color"], c)) return fail("color: expected [r, g, b, a] in 0-1 or \"#rrggbbaa\"");
        m->SetColor(c);
    }
    if (j.contains("mainTexture"))
    {
        std::shared_ptr<Texture> t;
        if (!loadTexture(j["mainTexture"], "mainTexture", t)) return nullptr;
        m->SetMainTexture(t);
    }
    for (const char* key : {"mainTextureScale", "mainTextureOffset"})
        if (j.contains(key))
        {
            float f[2] = {0, 0};
            if (!ReadNumbers(j[key], f, 2, 2)) return fail(std::string(key) + ": expected [x, y]");
            if (std::string(key) == "mainTextureScale")
                m->SetMainTextureScale({f[0], f[1]});
            else
                m->SetMainTextureOffset({f[0], f[1]});
        }
    const auto eachEntry = [&](const char* key, auto&& read) -> bool
    {
        if (!j.contains(key)) return true;
        if (!j[key].is_object())
        {
            error = assetPath + ": " + key + ": expected an object of name: value";
            return false;
        }
        for (auto it = j[key].begin(); it != j[key].end(); ++it)
            if (!read(it.key(), it.value(), std::string(key) + "." + it.key())) return false;
        return true;
    };
    const bool ok =
        eachEntry("floats",
                  [&](const std::string& n, const nlohmann::json& v, const std::string& where)
                  {
                      if (!v.is_number())
                          return (error = assetPath + ": " + where + ": expected a number", false);
                      m->SetFloat(n, v.get<float>());
                      return true;
                  }) &&
        eachEntry("colors",
                  [&](const std::string& n, const nlohmann::json& v, const std::string& where)
                  {
                      Color c;
                      if (!ReadColor(v, c))
                          return (error = assetPath + ": " + where + ": expected a colour", false);
                      m->SetColor(n, c);
                      return true;
                  }) &&
        eachEntry("vectors",
                  [&](const std::string& n, const nlohmann::json& v, const std::string& where)
                  {
                      float f[4] = {0, 0, 0, 0};
                      if (!ReadNumbers(v, f, 2, 4))
                          return (error = assetPath + ": " + where + ": expected 2 to 4 numbers", false);
                      m->SetVector(n, {f[0], f[1], f[2], f[3]});
                      return true;
                  }) &&
        eachEntry("vectorArrays",
                  [&](const std::string& n, const nlohmann::json& v, const std::string& where)
                  {
                      if (!v.is_array())
                          return (error = assetPath + ": " + where + ": expected a list of vectors", false);
                      std::vector<Vec4> values;
                      for (size_t i = 0; i < v.size(); ++i)
                      {
                          float f[4] = {0, 0, 0, 0};
                          if (!ReadNumbers(v[i], f, 2, 4))
                              return (error = assetPath + ": " + where + "[" + std::to_string(i) +
                                              "]: expected 2 to 4 numbers",
                                      false);
                          values.emplace_back(f[0], f[1], f[2], f[3]);
                      }
                      m->SetVectorArray(n, values);
                      return true;
                  }) &&
        eachEntry("textures",
                  [&](const std::string& n, const nlohmann::json& v, const std::string& where)
                  {
                      std::shared_ptr<Texture> t;
                      if (!loadTexture(v, where, t)) return false;
                      m->SetTexture(n, t);
                      return true;
                  });
    if (!ok) return nullptr;
    if (j.contains("renderQueue"))
    {
        if (!j["renderQueue"].is_number_integer()) return fail("renderQueue: expected an integer");
        m->renderQueue = j["renderQueue"];
    }
    return m;
}
} // namespace Engine
