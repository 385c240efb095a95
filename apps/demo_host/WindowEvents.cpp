/*
 * Translates SDL events, one per call of handle, into the host's touches, wheel moves, text and
 * keys. buttonDown ties a left press to the moves and the release that follow, so motion or a
 * release without a press is dropped. Mouse positions are turned into the host's points by the
 * screen first.
 */
#include "apps/demo_host/WindowEvents.hpp"

#include <SDL.h>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "platform/ui/core/SDLWindowKeys.hpp"

namespace demo_host {

namespace {

// Points the content moves per notch of the wheel.
constexpr double kWheelStep = 40;

}  // namespace

void EventRouter::paste() {
    auto read = clipboard.text();
    if (!read.ok()) {
        log << "demo_host: " << read.error().localizedDescription << '\n';
        return;
    }
    // An empty clipboard sends nothing, not even an empty text.
    if (!read->empty()) {
        host.text(*read);
    }
}

bool EventRouter::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                buttonDown = true;
                host.touch(pf::UITouch::Phase::began, screen.point(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (buttonDown) {
                host.touch(pf::UITouch::Phase::moved, screen.point(event.motion.x, event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && buttonDown) {
                buttonDown = false;
                host.touch(pf::UITouch::Phase::ended, screen.point(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // SDL rescales the positions in mouse events to the renderer's logical size, but not
            // those of SDL_GetMouseState, hence pointFromWindow here and point above.
            SDL_GetMouseState(&x, &y);
            // With preciseY at 1, a normal wheel gives a vertical move of -40 and a flipped one
            // 40.
            const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            // The wheel turned up shows what is above: the offset shrinks.
            host.wheel(screen.pointFromWindow(x, y),
                       {flip * event.wheel.preciseX * kWheelStep, -flip * event.wheel.preciseY * kWheelStep});
            break;
        }
        case SDL_TEXTINPUT:
            host.text(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (const auto key = pf::windowKeyOfSDLKey(event.key.keysym.sym)) {
                host.key(*key);
                break;
            }
            // Reached only by keys that windowKeyOfSDLKey does not map.
            if (event.key.keysym.sym == SDLK_v && (event.key.keysym.mod & KMOD_CTRL) != 0) {
                paste();
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace demo_host
