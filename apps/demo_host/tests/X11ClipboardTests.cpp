// The demo window's X clipboard reader against a real X server (Xvfb, started by the test on
// a display of its own, skipped where Xvfb is not installed) and a clipboard owner made here:
// a text larger than one transfer is handed over in pieces (INCR) and arrives whole; one over
// the paste bound, an owner that offers no text and one that gives a picture are each said in
// one line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "apps/demo_host/Clipboard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace demo_host::test {
namespace {

// An X server of the test's own; `display` is empty when none could be started.
class XServer {
public:
    XServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) {
            return;
        }
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",    "-displayfd", fd.c_str(), "-nolisten", "tcp",
                              "-screen", "0",          "64x64x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const int spawned =
            posix_spawn(&m_pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&ready, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) {
            display = ":" + number;
        }
    }
    ~XServer() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string display;

private:
    pid_t m_pid = 0;
};

// Owns CLIPBOARD on its own connection and thread and serves `text` when asked for
// UTF8_STRING, as data of the type `type`: at once when it fits in `piece` bytes, else in
// pieces of that size (INCR). With `refuse`, it answers every request with no property.
class ClipboardOwner {
public:
    ClipboardOwner(const std::string& display, std::string text, std::size_t piece, bool refuse,
                   const char* type = "UTF8_STRING")
        : m_text(std::move(text)), m_piece(piece), m_refuse(refuse) {
        m_display = XOpenDisplay(display.c_str());
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(m_display, "CLIPBOARD", False);
        m_utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        m_incr = XInternAtom(m_display, "INCR", False);
        m_type = XInternAtom(m_display, type, False);
        XSetSelectionOwner(m_display, m_clipboard, m_window, CurrentTime);
        XSync(m_display, False);
        m_thread = std::thread([this] { serve(); });
    }
    ~ClipboardOwner() {
        m_stop = true;
        m_thread.join();
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

private:
    void serve() {
        std::size_t sent = 0;
        Window requestor = 0;
        Atom property = 0;
        bool sending = false;
        while (!m_stop) {
            if (XPending(m_display) == 0) {
                pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
                poll(&connection, 1, 20);
                continue;
            }
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent& request = event.xselectionrequest;
                XSelectionEvent answer{};
                answer.type = SelectionNotify;
                answer.requestor = request.requestor;
                answer.selection = request.selection;
                answer.target = request.target;
                answer.time = request.time;
                answer.property = 0;
                if (!m_refuse && request.target == m_utf8) {
                    answer.property = request.property;
                    if (m_text.size() <= m_piece) {
                        XChangeProperty(m_display, request.requestor, request.property, m_type, 8,
                                        PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(m_text.data()),
                                        static_cast<int>(m_text.size()));
                    } else {
                        XSelectInput(m_display, request.requestor, PropertyChangeMask);
                        const long size = static_cast<long>(m_text.size());
                        XChangeProperty(m_display, request.requestor, request.property, m_incr, 32,
                                        PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
                        requestor = request.requestor;
                        property = request.property;
                        sent = 0;
                        sending = true;
                    }
                }
                XSendEvent(m_display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
                XFlush(m_display);
            } else if (event.type == PropertyNotify && sending && event.xproperty.window == requestor &&
                       event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
                // The reader took the last value: the next piece, or an empty one at the end.
                const std::size_t length = std::min(m_piece, m_text.size() - sent);
                XChangeProperty(m_display, requestor, property, m_type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_text.data() + sent),
                                static_cast<int>(length));
                XFlush(m_display);
                sent += length;
                sending = length > 0;
            }
        }
    }

    std::string m_text;
    std::size_t m_piece;
    bool m_refuse;
    Display* m_display = nullptr;
    Window m_window = 0;
    Atom m_clipboard = 0;
    Atom m_utf8 = 0;
    Atom m_incr = 0;
    Atom m_type = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

std::string textOf(std::size_t length) {
    std::string text;
    while (text.size() < length) {
        text += "3f9a1c7e4b2d réponse ";
    }
    text.resize(length);
    return text;
}

class X11ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.display.empty()) {
            GTEST_SKIP() << "no X server (Xvfb) could be started";
        }
        std::string error;
        reader = Clipboard::x11(server.display.c_str(), error);
        ASSERT_TRUE(reader) << error;
    }
    XServer server;
    std::unique_ptr<Clipboard> reader;
};

TEST_F(X11ClipboardTest, readsTextsWholeWhetherHandedOverAtOnceOrInPieces) {
    struct Case {
        const char* what;
        std::size_t length;
        std::size_t piece;
    };
    const Case cases[] = {
        {"a short text at once", 5000, 1 << 20},
        {"1 MiB in pieces of 64 KiB", std::size_t{1} << 20, 64 << 10},
        {"the largest paste in pieces of 1000 bytes", Clipboard::kMaxPasteBytes, 1000 * 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = textOf(c.length);
        ClipboardOwner owner(server.display, text, c.piece, false);
        auto read = reader->text();
        ASSERT_TRUE(read.ok()) << read.error().localizedDescription;
        EXPECT_EQ(read->size(), text.size());
        EXPECT_TRUE(*read == text);
    }
}

TEST_F(X11ClipboardTest, aTextOverTheBoundOrNoTextIsSaidInOneLine) {
    {
        ClipboardOwner owner(server.display, textOf(Clipboard::kMaxPasteBytes + 1), 256 << 10, false);
        auto read = reader->text();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().localizedDescription,
                  "The clipboard could not be read: its text is larger than 4 MiB.");
    }
    {
        ClipboardOwner owner(server.display, "text", 1000, true);
        auto read = reader->text();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().localizedDescription,
                  "The clipboard could not be read: its owner offers no text.");
    }
    for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{4096}}) {
        // A picture given whatever was asked for, at once or in pieces, is no text.
        ClipboardOwner owner(server.display, std::string(8192, '\x89'), piece, false, "image/png");
        auto read = reader->text();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().localizedDescription,
                  "The clipboard could not be read: its owner gave no text.");
    }
    // After these, a text in pieces is read again from the start.
    const std::string text = textOf(300 << 10);
    ClipboardOwner owner(server.display, text, 64 << 10, false);
    auto read = reader->text();
    ASSERT_TRUE(read.ok()) << read.error().localizedDescription;
    EXPECT_TRUE(*read == text);
}

TEST_F(X11ClipboardTest, anEmptyClipboardGivesNoText) {
    auto read = reader->text();
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, "");
}

}  // namespace
}  // namespace demo_host::test
