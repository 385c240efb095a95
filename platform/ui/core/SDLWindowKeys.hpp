// The window key that an SDL2 keyboard key stands for, for hosts that take their keyboard from
// SDL2 and hand it to `UIWindow::sendKey`: Return and the keypad's Enter, Backspace, Escape,
// Delete, the four arrows, Home and End. Typed text comes as SDL's text events and goes to
// `UIWindow::sendText`; every other key stands for none.
//
// Header-only, so that the framework's libraries do not link SDL2: a host that includes it
// compiles against SDL2's headers (pkg-config's `sdl2` puts <SDL_keycode.h> on the path).
#pragma once

#include <SDL_keycode.h>

#include <optional>
#include <utility>

#include "platform/ui/core/UIWindow.hpp"

namespace pf {

inline std::optional<UIKey> windowKeyOfSDLKey(SDL_Keycode sym) {
    static constexpr std::pair<SDL_Keycode, UIKey> kKeys[] = {{SDLK_RETURN, UIKey::returnKey},
                                                              {SDLK_KP_ENTER, UIKey::returnKey},
                                                              {SDLK_BACKSPACE, UIKey::backspace},
                                                              {SDLK_ESCAPE, UIKey::escape},
                                                              {SDLK_DELETE, UIKey::deleteForward},
                                                              {SDLK_LEFT, UIKey::left},
                                                              {SDLK_RIGHT, UIKey::right},
                                                              {SDLK_UP, UIKey::up},
                                                              {SDLK_DOWN, UIKey::down},
                                                              {SDLK_HOME, UIKey::home},
                                                              {SDLK_END, UIKey::end}};
    for (const auto& [keycode, key] : kKeys) {
        if (keycode == sym) {
            return key;
        }
    }
    return std::nullopt;
}

}  // namespace pf
