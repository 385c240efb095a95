#include "apps/demo_host/WindowScreen.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "apps/demo_host/DemoHost.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/DrawingContext.hpp"

namespace demo_host {

namespace {

// Whether what is written into the texture's locked pixels is there again at the next lock
// (SDL promises it for no renderer; its software and OpenGL renderers keep the pixels).
bool texturePixelsStay(SDL_Texture* texture) {
    constexpr std::uint32_t kMark = 0x00A5C3E1;
    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect first{0, 0, 1, 1};
    if (SDL_LockTexture(texture, &first, &pixels, &pitch) != 0) {
        return false;
    }
    std::memcpy(pixels, &kMark, sizeof kMark);
    SDL_UnlockTexture(texture);
    if (SDL_LockTexture(texture, &first, &pixels, &pitch) != 0) {
        return false;
    }
    std::uint32_t read = 0;
    std::memcpy(&read, pixels, sizeof read);
    SDL_UnlockTexture(texture);
    return read == kMark;
}

}  // namespace

WindowScreen::~WindowScreen() {
    if (m_texture) {
        SDL_DestroyTexture(m_texture);
    }
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_window) {
        SDL_DestroyWindow(m_window);
    }
}

bool WindowScreen::open(double pointScale, std::string& error) {
    const int width = static_cast<int>(std::lround(DemoHost::kWidth * pointScale));
    const int height = static_cast<int>(std::lround(DemoHost::kHeight * pointScale));
    m_window = SDL_CreateWindow("Merrow demo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (!m_window) {
        error = SDL_GetError();
        return false;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer) {
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_renderer) {
        error = SDL_GetError();
        return false;
    }
    // A display that scales windows itself (HiDPI) gives a drawable larger than the window:
    // the window then takes the phone's size in its own units, and the pixels follow the
    // display.
    int drawableWidth = width;
    int drawableHeight = height;
    SDL_GetRendererOutputSize(m_renderer, &drawableWidth, &drawableHeight);
    const double displayRatio = static_cast<double>(drawableWidth) / width;
    if (displayRatio > 1.01) {
        SDL_SetWindowSize(m_window, static_cast<int>(DemoHost::kWidth), static_cast<int>(DemoHost::kHeight));
        m_pixelScale = displayRatio;
    } else {
        m_pixelScale = pointScale;
    }
    m_textureWidth = static_cast<int>(std::lround(DemoHost::kWidth * m_pixelScale));
    m_textureHeight = static_cast<int>(std::lround(DemoHost::kHeight * m_pixelScale));
    // A window made larger or smaller shows the picture smoothed, not in blocks.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // One 32-bit word a pixel, red, green and blue in its low 24 bits: how the renderer keeps
    // an opaque frame, so a frame is drawn into the texture as it is.
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  m_textureWidth, m_textureHeight);
    if (!m_texture || SDL_RenderSetLogicalSize(m_renderer, m_textureWidth, m_textureHeight) != 0) {
        error = SDL_GetError();
        return false;
    }
    m_keepsPixels = texturePixelsStay(m_texture);
    return true;
}

pf::Point WindowScreen::pointFromWindow(int x, int y) const {
    float logicalX = 0;
    float logicalY = 0;
    SDL_RenderWindowToLogical(m_renderer, x, y, &logicalX, &logicalY);
    return point(logicalX, logicalY);
}

bool WindowScreen::draw(const DemoHost& host, const SDL_Rect* part) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, part, &pixels, &pitch) != 0) {
        return false;
    }
    pf::PixelTarget target{pixels, m_textureWidth, m_textureHeight, pitch};
    if (part) {
        target = {pixels, part->w, part->h, pitch, part->x, part->y, m_textureWidth, m_textureHeight};
    }
    const bool drawn = host.draw(target, m_pixelScale);
    SDL_UnlockTexture(m_texture);
    return drawn;
}

std::optional<pf::UIImage> WindowScreen::present(const DemoHost& host, bool capture,
                                                 const std::optional<pf::Rect>& damage) {
    bool drawn = false;
    m_drewPart = false;
    const bool finite = damage && std::isfinite(damage->minX()) && std::isfinite(damage->minY()) &&
                        std::isfinite(damage->maxX()) && std::isfinite(damage->maxY());
    if (finite && m_keepsPixels && m_drawn) {
        // The damaged rectangle in the texture's pixels, a pixel wider on every side for the
        // edges that antialiasing touches.
        const auto edge = [&](double points, bool low, int limit) {
            const double pixels = points * m_pixelScale;
            const double rounded = low ? std::floor(pixels) - 1 : std::ceil(pixels) + 1;
            return static_cast<int>(std::clamp(rounded, 0.0, static_cast<double>(limit)));
        };
        const int x0 = edge(damage->minX(), true, m_textureWidth);
        const int y0 = edge(damage->minY(), true, m_textureHeight);
        const int x1 = edge(damage->maxX(), false, m_textureWidth);
        const int y1 = edge(damage->maxY(), false, m_textureHeight);
        if (x1 <= x0 || y1 <= y0) {
            drawn = true;  // nothing visible changed
            m_drewPart = true;
        } else {
            const SDL_Rect part{x0, y0, x1 - x0, y1 - y0};
            drawn = draw(host, &part);
            m_drewPart = drawn;
        }
    }
    if (!drawn) {
        drawn = draw(host, nullptr);
        m_drawn = drawn;
    }
    if (!drawn) {
        return std::nullopt;
    }
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    std::optional<pf::UIImage> shown;
    if (capture) {
        // The presented pixels are the picture's own only while the window has the picture's
        // size; a resized window gives none.
        int width = 0;
        int height = 0;
        SDL_GetRendererOutputSize(m_renderer, &width, &height);
        auto read = std::make_shared<pf::Bitmap>(width, height);
        if (width == m_textureWidth && height == m_textureHeight &&
            SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, read->rgba.data(), width * 4) ==
                0) {
            shown = pf::UIImage(read, m_pixelScale);
        }
    }
    SDL_RenderPresent(m_renderer);
    return shown;
}

}  // namespace demo_host
