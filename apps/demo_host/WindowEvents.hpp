// Hands the demo window's SDL events to the host: mouse buttons become touches, the wheel
// scrolls what is under the pointer, typed text and the Return, Backspace, Delete, Escape,
// arrow, Home and End keys go to the window, and Ctrl+V pastes the clipboard's text as one piece, as a paste
// on the phone does. A clipboard that cannot be read is said on one line of the log. Main thread.
#pragma once

#include <ostream>

#include "apps/demo_host/Clipboard.hpp"

union SDL_Event;

namespace demo_host {

class DemoHost;
class WindowScreen;

struct EventRouter {
    DemoHost& host;
    const WindowScreen& screen;
    Clipboard& clipboard;
    std::ostream& log;
    bool buttonDown = false;

    // False when the window closes.
    bool handle(const SDL_Event& event);
    // Ctrl+V: the clipboard's text to the window, or one line saying why it could not be read.
    void paste();
};

}  // namespace demo_host
