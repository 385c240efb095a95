#include "apps/demo_host/WindowEvents.hpp"

#include <SDL.h>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/WindowScreen.hpp"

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
            SDL_GetMouseState(&x, &y);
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
            switch (event.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    host.key(pf::UIKey::returnKey);
                    break;
                case SDLK_BACKSPACE:
                    host.key(pf::UIKey::backspace);
                    break;
                case SDLK_ESCAPE:
                    host.key(pf::UIKey::escape);
                    break;
                case SDLK_DELETE:
                    host.key(pf::UIKey::deleteForward);
                    break;
                case SDLK_LEFT:
                    host.key(pf::UIKey::left);
                    break;
                case SDLK_RIGHT:
                    host.key(pf::UIKey::right);
                    break;
                case SDLK_UP:
                    host.key(pf::UIKey::up);
                    break;
                case SDLK_DOWN:
                    host.key(pf::UIKey::down);
                    break;
                case SDLK_HOME:
                    host.key(pf::UIKey::home);
                    break;
                case SDLK_END:
                    host.key(pf::UIKey::end);
                    break;
                case SDLK_v:
                    if ((event.key.keysym.mod & KMOD_CTRL) != 0) {
                        paste();
                    }
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace demo_host
