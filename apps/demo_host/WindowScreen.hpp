// The demo window's screen (SDL2): the window, its renderer and the streaming texture every
// frame is drawn into. The texture keeps the phone's proportions in a window of any size: the
// renderer scales it into the largest rectangle of those proportions the window holds,
// centred, and turns the mouse's window positions into the texture's pixels, so a click lands
// where it points.
//
// A frame is drawn straight into the texture's pixels, locked for the frame (the texture's
// format is the renderer's own pixel layout), so no picture is made and copied per frame. A
// frame that only animations ask for redraws just the region they change: only that rectangle
// of the texture is locked, drawn and uploaded, the rest keeps the frame before. That needs a
// texture whose pixels stay as they were drawn between locks (SDL's software and OpenGL
// renderers keep them; open() tries it), else every frame is drawn whole.
// SDL is initialised (video) by the caller, before open(); main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace demo_host {

class DemoHost;

class WindowScreen {
public:
    WindowScreen() = default;
    ~WindowScreen();
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;

    // Opens the window at `pointScale` pixels per point (or the display's, on a display that
    // scales windows itself); false with `error` when it cannot.
    bool open(double pointScale, std::string& error);

    // The texture's pixels that mouse events carry (the renderer's logical size) to points.
    pf::Point point(double x, double y) const { return {x / m_pixelScale, y / m_pixelScale}; }
    // A position in the window's own coordinates (SDL_GetMouseState) to points.
    pf::Point pointFromWindow(int x, int y) const;

    // Draws the host's windows into the texture and presents it; with `capture`, the presented
    // pixels (none when they cannot be read, or the window was resized). With `damage` (window
    // points), only that region has changed since the frame presented before, which this one
    // redraws alone when it can (the whole frame otherwise).
    std::optional<pf::UIImage> present(const DemoHost& host, bool capture,
                                       const std::optional<pf::Rect>& damage = std::nullopt);

    double pixelScale() const { return m_pixelScale; }
    // Whether the frame presented last redrew only a part of the texture.
    bool drewPart() const { return m_drewPart; }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    // Draws the whole frame, or the part of it `part` (texture pixels); false when it could
    // not be drawn.
    bool draw(const DemoHost& host, const SDL_Rect* part);

    double m_pixelScale = 1;
    // The texture's pixels stay as drawn between locks, and the last frame drew them whole.
    bool m_keepsPixels = false;
    bool m_drawn = false;
    bool m_drewPart = false;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};

}  // namespace demo_host
