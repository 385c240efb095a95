// The demo window's screen (SDL2): the window, its renderer and the streaming texture every
// frame is drawn into. The texture keeps the phone's proportions in a window of any size: the
// renderer scales it into the largest rectangle of those proportions the window holds,
// centred, and turns the mouse's window positions into the texture's pixels, so a click lands
// where it points.
//
// A frame is drawn straight into the texture's pixels, locked for the frame (the texture's
// format is the renderer's own pixel layout), so no picture is made and copied per frame.
// SDL is initialised (video) by the caller, before open(); main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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
    // pixels (none when they cannot be read, or the window was resized).
    std::optional<pf::UIImage> present(const DemoHost& host, bool capture);

    double pixelScale() const { return m_pixelScale; }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    double m_pixelScale = 1;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};

}  // namespace demo_host
