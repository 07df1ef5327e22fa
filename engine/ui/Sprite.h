// A sprite: a texture (or a part of one) with a native size and a nine-slice border. Icons
// without art files are JSON sprite assets under assets/sprites/ that are rasterised at load:
//   { "shape": "RoundedRect", "size": [128, 64], "radius": 16, "color": [1, 1, 1, 1],
//     "outline": { "width": 4, "color": [0, 0, 0, 1] } }
// Shapes: RoundedRect (radius), Circle, Ring (thickness), Arrow (direction Up/Down/Left/Right),
// Star (points, innerRatio) and Glyph (text, optional font path): a text glyph as an icon.
// "border": [left, bottom, right, top] [px] sets the nine-slice border (a rounded rectangle's
// default is its radius). PNG files load as sprites too.
#pragma once

#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Engine
{
class Texture;

class Sprite
{
public:
    static std::shared_ptr<Sprite> LoadAsset(const std::string& path, std::string& error);
    // `file` names the source in errors ("sprites/Coin.json: radius: ...").
    static std::shared_ptr<Sprite> FromJson(const nlohmann::json& j, const std::string& file,
                                            std::string& error);
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, Vec4 border = Vec4(0.0f));

    const Texture* texture() const { return m_texture.get(); }
    const std::shared_ptr<Texture>& sharedTexture() const { return m_texture; }
    // [px] native size.
    Vec2 size() const { return m_size; }
    // [px] left, bottom, right, top.
    Vec4 border() const { return m_border; }
    Vec2 uvMin() const { return m_uvMin; }
    Vec2 uvMax() const { return m_uvMax; }
    const std::string& name() const { return m_name; }

private:
    std::shared_ptr<Texture> m_texture;
    Vec2 m_size{0.0f};
    Vec4 m_border{0.0f};
    Vec2 m_uvMin{0.0f}, m_uvMax{1.0f};
    std::string m_name;
};
} // namespace Engine
