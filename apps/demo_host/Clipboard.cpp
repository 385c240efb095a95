#include "apps/demo_host/Clipboard.hpp"

#include <SDL.h>
#include <poll.h>

#include <climits>
#include <cstring>
#include <optional>

// Xlib last: its macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace demo_host {

namespace {

pf::Error unreadable(const std::string& why) {
    return pf::Error{"demo_host", 7, "The clipboard could not be read: " + why + "."};
}

std::string tooLarge() {
    return "its text is larger than " + std::to_string(Clipboard::kMaxPasteBytes >> 20) + " MiB";
}

// SDL's own reader: the whole text at once, as the platform's clipboard gives it.
class SdlClipboard : public Clipboard {
public:
    pf::Result<std::string> text() override {
        if (!SDL_HasClipboardText()) {
            return std::string();
        }
        char* pasted = SDL_GetClipboardText();
        if (!pasted) {
            return unreadable(SDL_GetError());
        }
        std::string text(pasted);
        SDL_free(pasted);
        if (text.size() > kMaxPasteBytes) {
            return unreadable(tooLarge());
        }
        return text;
    }
};

// Asks the selection "CLIPBOARD" for UTF8_STRING into a property of a window of its own, and
// follows an incremental transfer (type INCR) piece by piece: each piece is a new value of
// the property, taken by deleting it, until an empty one.
class X11Clipboard : public Clipboard {
public:
    X11Clipboard(Display* display, std::chrono::milliseconds timeout)
        : m_display(display), m_timeout(timeout) {
        m_window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        // Property changes tell the pieces of an incremental transfer.
        XSelectInput(display, m_window, PropertyChangeMask);
        m_clipboard = XInternAtom(display, "CLIPBOARD", False);
        m_utf8 = XInternAtom(display, "UTF8_STRING", False);
        m_incr = XInternAtom(display, "INCR", False);
        m_property = XInternAtom(display, "MERROW_PASTE", False);
    }
    ~X11Clipboard() override {
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    pf::Result<std::string> text() override {
        if (XGetSelectionOwner(m_display, m_clipboard) == 0) {
            return std::string();
        }
        discardEvents();
        XDeleteProperty(m_display, m_window, m_property);
        XConvertSelection(m_display, m_clipboard, m_utf8, m_property, m_window, CurrentTime);
        XFlush(m_display);
        XEvent event;
        if (!waitFor(event, [&](const XEvent& e) {
                return e.type == SelectionNotify && e.xselection.requestor == m_window &&
                       e.xselection.selection == m_clipboard;
            })) {
            return unreadable("its owner did not answer within " + seconds());
        }
        if (event.xselection.property == 0) {
            return unreadable("its owner offers no text");
        }
        std::string text;
        Atom type = 0;
        if (auto read = readProperty(text, type); !read.ok()) {
            return read.error();
        }
        if (type != m_incr) {
            if (type != m_utf8) {
                return unreadable("its owner gave no text");
            }
            return text;
        }
        // The INCR property was deleted by reading it, which asks for the first piece.
        text.clear();
        while (true) {
            if (!waitFor(event, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == m_window &&
                           e.xproperty.atom == m_property && e.xproperty.state == PropertyNewValue;
                })) {
                return unreadable("its owner stopped handing it over for " + seconds());
            }
            std::string piece;
            if (auto read = readProperty(piece, type); !read.ok()) {
                return read.error();
            }
            if (piece.empty()) {
                return text;
            }
            if (type != m_utf8) {
                return unreadable("its owner gave no text");
            }
            if (text.size() + piece.size() > kMaxPasteBytes) {
                return unreadable(tooLarge());
            }
            text += piece;
        }
    }

private:
    std::string seconds() const {
        const auto ms = m_timeout.count();
        return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
    }

    // Events left from an earlier paste (a transfer given up) are dropped.
    void discardEvents() {
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent ignored;
            XNextEvent(m_display, &ignored);
        }
    }

    // Waits for the first event that `wanted` takes, dropping the others; false when none
    // came within the timeout.
    template <class Wanted>
    bool waitFor(XEvent& event, Wanted wanted) {
        const auto deadline = std::chrono::steady_clock::now() + m_timeout;
        while (true) {
            while (XPending(m_display) > 0) {
                XNextEvent(m_display, &event);
                if (wanted(event)) {
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            poll(&connection, 1, static_cast<int>(left.count()));
        }
    }

    // Reads the property whole (in as many requests as it takes) and deletes it.
    pf::Result<void> readProperty(std::string& out, Atom& type) {
        long offset = 0;  // in 32-bit units, as the protocol counts
        while (true) {
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            constexpr long kRequestLength = 1 << 18;  // 32-bit units: 1 MiB a request
            if (XGetWindowProperty(m_display, m_window, m_property, offset, kRequestLength, False,
                                   AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
                return unreadable("its text could not be fetched from the display");
            }
            const std::size_t bytes = count * static_cast<std::size_t>(format / 8);
            if (data && type != m_incr) {
                if (out.size() + bytes > kMaxPasteBytes) {
                    XFree(data);
                    XDeleteProperty(m_display, m_window, m_property);
                    return unreadable(tooLarge());
                }
                out.append(reinterpret_cast<const char*>(data), bytes);
            }
            if (data) {
                XFree(data);
            }
            if (after == 0 || bytes == 0) {
                break;
            }
            offset += static_cast<long>(bytes / 4);
        }
        XDeleteProperty(m_display, m_window, m_property);
        XFlush(m_display);
        return {};
    }

    Display* m_display;
    std::chrono::milliseconds m_timeout;
    Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_utf8 = 0;
    Atom m_incr = 0;
    Atom m_property = 0;
};

}  // namespace

std::unique_ptr<Clipboard> Clipboard::x11(const char* name, std::string& error,
                                          std::chrono::milliseconds timeout) {
    Display* display = XOpenDisplay(name);
    if (!display) {
        error = std::string("the X display ") + (name ? name : "$DISPLAY") + " cannot be opened";
        return nullptr;
    }
    return std::make_unique<X11Clipboard>(display, timeout);
}

std::unique_ptr<Clipboard> Clipboard::system() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        std::string ignored;
        if (auto reader = x11(nullptr, ignored)) {
            return reader;
        }
    }
    return std::make_unique<SdlClipboard>();
}

}  // namespace demo_host
