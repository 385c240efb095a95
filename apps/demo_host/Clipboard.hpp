// The system clipboard as the demo window reads it for a paste (Ctrl+V).
//
// On X11 the text is read over an X connection of the reader's own, in the clipboard owner's
// UTF-8 form, also when the owner hands a large text over in pieces (an incremental transfer,
// which SDL's own reader does not take: it gave nothing for texts of more than some 50 KB).
// Elsewhere (Wayland) SDL reads it. A text longer than kMaxPasteBytes, an owner that answers
// nothing within kAnswerTimeout (between pieces too), that refuses to give text or gives data
// of another type (a picture) is an error whose description says so in one line. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/runtime/Result.hpp"

namespace demo_host {

class Clipboard {
public:
    // The largest text a paste takes.
    static constexpr std::size_t kMaxPasteBytes = std::size_t{4} << 20;
    // How long the owner may take to answer a request, or to hand over the next piece.
    static constexpr std::chrono::milliseconds kAnswerTimeout{2000};

    virtual ~Clipboard() = default;
    // The clipboard's text; empty when it holds nothing.
    virtual pf::Result<std::string> text() = 0;

    // The clipboard of the display SDL's video runs on (call after SDL_Init).
    static std::unique_ptr<Clipboard> system();
    // A reader of the X display `name` (nullptr: $DISPLAY); none, with `error` said, when the
    // display cannot be opened.
    static std::unique_ptr<Clipboard> x11(const char* name, std::string& error,
                                          std::chrono::milliseconds timeout = kAnswerTimeout);
};

}  // namespace demo_host
