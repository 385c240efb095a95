// What the demo window's tests hand to its event router: SDL's key and text events as the
// window system sends them, and the welcome bot's first question opened for a typed answer.
// Main thread.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "apps/demo_host/Clipboard.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace demo_host::test {

// A clipboard that holds nothing, for a router the tests hand events to.
class NoClipboard : public Clipboard {
public:
    pf::Result<std::string> text() override { return std::string(); }
};

inline SDL_Event keyDown(SDL_Keycode key, std::uint16_t modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    return event;
}

inline SDL_Event typed(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    return event;
}

// The welcome bot's first question, waiting for a typed answer; the field that has the keyboard.
inline std::shared_ptr<pf::UITextView> openNameQuestion(DemoHost& host) {
    if (!tapWhenShown(host, "Welcome") || !shownRect(host, "send", true)) {
        return nullptr;
    }
    host.advance(1);
    return std::dynamic_pointer_cast<pf::UITextView>(host.window()->firstResponder());
}

}  // namespace demo_host::test
