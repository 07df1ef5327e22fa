// Texture pixels, PNG decoding and the asset cache; the GPU side is uploaded by the renderer.
#include "engine/render/Texture.h"

#include "engine/core/Assets.h"
#include "engine/render/GpuContext.h"

#include <stb_image.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace Engine
{
namespace
{
std::vector<uint32_t>& ReleasedIds()
{
    static std::vector<uint32_t> ids;
    return ids;
}

std::map<std::string, Texture::Loader>& Loaders()
{
    static std::map<std::string, Texture::Loader> loaders;
    return loaders;
}

// Loaded textures stay shared while someone holds them; an expired entry is loaded again.
std::map<std::string, std::weak_ptr<Texture>>& Cache()
{
    static std::map<std::string, std::weak_ptr<Texture>> cache;
    return cache;
}

// Gives the lower-case extension with its dot: "ui/Icon.PNG" becomes ".png". A dot in a folder
// name does not count, so "v1.2/icon" gives an empty string.
std::string Extension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return "";
    std::string ext = path.substr(dot);
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}
} // namespace

Texture::~Texture()
{
    // GlId() is 0 for a name from another context, so only names valid in the current one are
    // queued for deletion.
    if (GlId() != 0) ReleasedIds().push_back(m_glId);
}

uint32_t Texture::GlId() const
{
    return m_glContext != 0 && m_glContext == GpuContext::Current() ? m_glId : 0;
}

void Texture::SetGpu(uint32_t glId, uint64_t uploadedVersion) const
{
    m_glId = glId;
    // Tags the name with the context current at this moment, so the call must come while the
    // context that created glId is current.
    m_glContext = GpuContext::Current();
    m_uploadedVersion = uploadedVersion;
}

void Texture::SetPixels(int width, int height, const uint8_t* rgba)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    // Widening before the multiplication keeps large images from overflowing int: 32768 x 32768 x
    // 4 is 4 GiB.
    const size_t bytes = size_t(m_width) * size_t(m_height) * 4;
    // Rewrites the old buffer before the copy, so rgba must not point into this texture's own
    // pixels.
    m_pixels.assign(bytes, 0);
    if (rgba != nullptr && bytes > 0) std::memcpy(m_pixels.data(), rgba, bytes);
    MarkDirty();
}

std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height)
{
    auto t = std::make_shared<Texture>();
    t->m_renderTarget = true;
    // At least one pixel a side, because a framebuffer with an empty attachment is incomplete.
    t->m_width = std::max(1, width);
    t->m_height = std::max(1, height);
    t->name = "render target";
    return t;
}

void Texture::ResizeRenderTarget(int width, int height)
{
    if (!m_renderTarget) return;
    width = std::max(1, width);
    height = std::max(1, height);
    // An unchanged size leaves the version alone, so calling this every frame does not make the
    // GPU side stale.
    if (width == m_width && height == m_height) return;
    m_width = width;
    m_height = height;
    MarkDirty();
}

std::shared_ptr<Texture> Texture::Decode(const uint8_t* data, size_t size, std::string& error)
{
    int w = 0, h = 0, channels = 0;
    // The final 4 forces RGBA output whatever the file holds; channels receives the file's own
    // count and is not needed.
    stbi_uc* pixels = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (pixels == nullptr)
    {
        const char* reason = stbi_failure_reason();
        error = std::string("cannot decode image: ") + (reason ? reason : "unknown format");
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->m_width = w;
    t->m_height = h;
    t->m_pixels.resize(size_t(w) * size_t(h) * 4);
    const size_t row = size_t(w) * 4;
    // With h = 3, row 0 is copied from file row 2.
    for (int y = 0; y < h; ++y) // files run top to bottom; textures bottom to top
        std::memcpy(t->m_pixels.data() + size_t(y) * row, pixels + size_t(h - 1 - y) * row, row);
    stbi_image_free(pixels);
    return t;
}

std::shared_ptr<Texture> Texture::LoadAsset(const std::string& assetPath, std::string& error)
{
    auto& cache = Cache();
    if (auto it = cache.find(assetPath); it != cache.end())
        if (auto alive = it->second.lock()) return alive;

    std::shared_ptr<Texture> texture;
    const std::string ext = Extension(assetPath);
    // A registered loader takes precedence over the built-in decoding, even for ".png".
    if (auto loader = Loaders().find(ext); loader != Loaders().end())
    {
        texture = loader->second(assetPath, error);
    }
    else
    {
        std::vector<unsigned char> bytes;
        std::string readError;
        if (!Assets::ReadBytes(assetPath, bytes, readError))
        {
            error = readError;
            return nullptr;
        }
        std::string decodeError;
        texture = Decode(bytes.data(), bytes.size(), decodeError);
        if (!texture) error = assetPath + ": " + decodeError;
    }
    if (!texture) return nullptr;
    if (texture->name.empty()) texture->name = assetPath;
    // Only successes are cached, and weakly: a failed path is tried again on the next call, and
    // the cache alone keeps no texture alive.
    cache[assetPath] = texture;
    return texture;
}

// The key is compared with what Extension() returns, so it needs the dot and lower case; ".JSON"
// would never match.
void Texture::RegisterLoader(const std::string& extension, Loader loader)
{
    Loaders()[extension] = std::move(loader);
}

void ClearReleasedTextureIds()
{
    ReleasedIds().clear();
}

std::vector<uint32_t> Texture::TakeReleasedGlIds()
{
    std::vector<uint32_t> out;
    // Leaves the shared list empty, so each name is handed out once.
    out.swap(ReleasedIds());
    return out;
}
} // namespace Engine
