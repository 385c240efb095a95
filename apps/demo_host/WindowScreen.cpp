#include "apps/demo_host/WindowScreen.hpp"

#include <SDL.h>

#include <cmath>
#include <memory>

#include "apps/demo_host/DemoHost.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/DrawingContext.hpp"

namespace demo_host {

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
    return true;
}

pf::Point WindowScreen::pointFromWindow(int x, int y) const {
    float logicalX = 0;
    float logicalY = 0;
    SDL_RenderWindowToLogical(m_renderer, x, y, &logicalX, &logicalY);
    return point(logicalX, logicalY);
}

std::optional<pf::UIImage> WindowScreen::present(const DemoHost& host, bool capture) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(m_texture, nullptr, &pixels, &pitch) != 0) {
        return std::nullopt;
    }
    const bool drawn =
        host.draw(pf::PixelTarget{pixels, m_textureWidth, m_textureHeight, pitch}, m_pixelScale);
    SDL_UnlockTexture(m_texture);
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
