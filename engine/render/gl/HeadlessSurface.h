#pragma once

#include "engine/render/gl/RenderSurface.h"

#include <memory>
#include <string>

namespace engine {

/// A GL 3.3 core context without any window: EGL on Mesa's surfaceless platform. Frames are drawn into an
/// offscreen framebuffer; nothing is shown.
class HeadlessSurface final : public RenderSurface {
public:
    /// Opens the context for frames of `size` pixels; on failure returns null and sets `error`.
    static std::unique_ptr<HeadlessSurface> open(glm::ivec2 size, std::string& error);
    ~HeadlessSurface() override;
    HeadlessSurface(const HeadlessSurface&) = delete;
    HeadlessSurface& operator=(const HeadlessSurface&) = delete;

    glm::ivec2 drawableSize() const override { return size_; }
    bool isWindow() const override { return false; }

private:
    HeadlessSurface() = default;

    void* display_ = nullptr;
    void* context_ = nullptr;
    glm::ivec2 size_{0};
};

} // namespace engine
