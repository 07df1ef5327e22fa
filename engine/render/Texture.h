// An RGBA8 image on the CPU with a GPU copy that the renderer creates and refreshes lazily when
// the texture is first drawn after a change. Rows run bottom to top (row 0 is v = 0), the same
// y-up convention as the screen, so a sprite rasterised in screen-like coordinates needs no flip.
// Camera target textures (IsRenderTarget) live only on the GPU; a RawImage shows them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine
{
class Texture
{
public:
    enum class Filter
    {
        Nearest,
        Linear
    };
    enum class Wrap
    {
        Clamp,
        Repeat
    };

    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // width * height * 4 bytes, RGBA, straight (not premultiplied) alpha; rows bottom to top.
    const uint8_t* Pixels() const { return m_pixels.data(); }
    // Writable pixels; call MarkDirty() after changing them.
    uint8_t* MutablePixels() { return m_pixels.data(); }
    // Copies width * height * 4 bytes (nullptr: transparent black) and marks the texture dirty.
    void SetPixels(int width, int height, const uint8_t* rgba);
    // The GPU copy is refreshed the next time the texture is drawn.
    void MarkDirty() { ++m_version; }

    Filter filter = Filter::Linear;
    Wrap wrap = Wrap::Clamp;
    // Debug name (the asset path for loaded textures).
    std::string name;

    // ---- render targets (camera target textures) ----
    // A GPU-only colour texture of the given size [px] that a camera can render into.
    static std::shared_ptr<Texture> CreateRenderTarget(int width, int height);
    bool IsRenderTarget() const { return m_renderTarget; }
    // Resizes a render target; the renderer recreates its GPU side on the next frame.
    void ResizeRenderTarget(int width, int height);

    // ---- loading ----
    // PNG (stb_image) under the assets folder, or a format registered below (the UI's JSON
    // sprite assets). Loaded textures are shared while someone holds them. Errors name the file.
    static std::shared_ptr<Texture> LoadAsset(const std::string& assetPath, std::string& error);
    // Decodes a PNG (or any stb_image format) from memory; rows are flipped to bottom-to-top.
    static std::shared_ptr<Texture> Decode(const uint8_t* data, size_t size, std::string& error);
    using Loader = std::function<std::shared_ptr<Texture>(const std::string& assetPath, std::string& error)>;
    // Registers a loader for an extension (".json"); a later registration replaces an earlier one.
    static void RegisterLoader(const std::string& extension, Loader loader);

    // ---- GPU side: the renderer only ----
    // 0 until the renderer has uploaded it in the current GL context.
    uint32_t GlId() const;
    uint64_t Version() const { return m_version; }
    // Set by the renderer after an upload; mutable because drawing a const texture uploads it.
    void SetGpu(uint32_t glId, uint64_t uploadedVersion) const;
    bool GpuStale() const { return GlId() == 0 || m_uploadedVersion != m_version; }
    // GL names of destroyed textures, deleted by the renderer while its context is current.
    static std::vector<uint32_t> TakeReleasedGlIds();

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
    bool m_renderTarget = false;
    uint64_t m_version = 1;
    mutable uint32_t m_glId = 0;
    mutable uint32_t m_glContext = 0; // GpuContext the name belongs to
    mutable uint64_t m_uploadedVersion = 0;
};
} // namespace Engine
