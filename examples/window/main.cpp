// An example host with screens: the conversation screen in an SDL2 window, with the host's own
// loop. It opens a home in a temporary folder, writes a small bot into its main bundle, shows
// the bot's conversation in a navigation controller in the key window, and runs the loop: SDL
// events to the window (the mouse as touches, the wheel, typed text, and the keys of
// platform/ui/core/SDLWindowKeys.hpp: return, backspace, delete, the arrows, home and end),
// the main loop's due work, a frame when something changed. A person answers in the window;
// with --answer NAME the host types NAME through SDL's event queue when the question comes,
// moving the caret with Home and End and deleting with Delete on the way, taps send, and
// checks that the answer stored is NAME (as scripts/package-check does under xvfb-run). It
// ends when the bot has ended (exit status 0), or when the window is closed, 60 seconds pass
// first or the answer stored is not NAME (1).
#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/SDLWindowKeys.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

constexpr int kWidth = 375;
constexpr int kHeight = 667;
constexpr double kScale = 1;
constexpr double kFrameInterval = 1.0 / 60.0;
constexpr double kWheelStep = 40;
constexpr const char* kConversationId = "window";

// A new folder PREFIX-XXXXXX in the temporary folder ($TMPDIR, else /tmp; an empty TMPDIR counts
// as unset, as the C library takes it). When there is none (TMPDIR names a missing folder or a
// file) or nothing can be made in it, one line says so and what to set, and there is no folder.
std::optional<std::filesystem::path> makeTemporaryFolder(const std::string& prefix) {
    const char* named = std::getenv("TMPDIR");
    const bool given = named && *named;
    const std::filesystem::path temporary = given ? named : "/tmp";
    const std::string shown = given ? std::string(named) + " (TMPDIR)" : std::string("/tmp");
    std::error_code error;
    const auto status = std::filesystem::status(temporary, error);
    if (!error && !std::filesystem::is_directory(status)) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    std::string pattern = error ? std::string() : (temporary / (prefix + "-XXXXXX")).string();
    if (!error && !mkdtemp(pattern.data())) {
        error = std::error_code(errno, std::generic_category());
    }
    if (error) {
        std::cerr << "The temporary folder " << shown << " cannot be used: " << error.message()
                  << ". Set TMPDIR to a folder that can be written.\n";
        return std::nullopt;
    }
    return std::filesystem::path(pattern);
}

// Says hello, asks for a name, thanks the person and ends.
constexpr const char* kBot = R"({
  "id": "hello-1", "uuid": "hello", "name": "Hello", "build": 1, "majorVersion": 1, "apiVersion": 3,
  "isAbActivated": false, "defaultLanguageCode": "en", "avatarUrl": "https://bots.example.com/hello.png",
  "nodes": [
    {"id": "hello", "sequence": 1, "messageId": "m-hello", "defaultNextNodeId": "name"},
    {"id": "name", "sequence": 2, "messageId": "m-name", "inputId": "i-name", "defaultNextNodeId": "end"},
    {"id": "end", "sequence": 3, "messageId": "m-end", "endType": "default", "showEndButton": true}],
  "messages": [{"id": "m-hello", "textId": "ab-hello", "type": "text"},
               {"id": "m-name", "textId": "ab-name", "type": "text"},
               {"id": "m-end", "textId": "ab-end", "type": "text"}],
  "abTestingStrings": [{"id": "ab-hello", "localizedStringIds": ["ls-hello"]},
                       {"id": "ab-name", "localizedStringIds": ["ls-name"]},
                       {"id": "ab-end", "localizedStringIds": ["ls-end"]}],
  "rules": [],
  "inputs": [{"type": "text", "contextKey": "name", "id": "i-name"}],
  "localizedStrings": [{"id": "ls-hello", "stringTranslationIds": ["t-hello"]},
                       {"id": "ls-name", "stringTranslationIds": ["t-name"]},
                       {"id": "ls-end", "stringTranslationIds": ["t-end"]}],
  "stringTranslations": [{"id": "t-hello", "languageCode": "en", "text": "Hello!"},
                         {"id": "t-name", "languageCode": "en", "text": "What is your name?"},
                         {"id": "t-end", "languageCode": "en", "text": "Thank you."}]
})";

// The SDL window and the texture each frame is copied into.
struct Screen {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    ~Screen() {
        if (texture) {
            SDL_DestroyTexture(texture);
        }
        if (renderer) {
            SDL_DestroyRenderer(renderer);
        }
        if (window) {
            SDL_DestroyWindow(window);
        }
    }

    bool open() {
        window = SDL_CreateWindow("Merrow example", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale), 0);
        renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
        texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                               static_cast<int>(kWidth * kScale),
                                               static_cast<int>(kHeight * kScale))
                           : nullptr;
        return texture != nullptr;
    }

    // Draws the framework's window and shows it.
    void present(pf::UIWindow& view) {
        auto image = pf::ViewRenderer::image(view, kScale, true);
        if (!image || !image->pixels()) {
            return;
        }
        const auto& bitmap = *image->pixels();
        SDL_UpdateTexture(texture, nullptr, bitmap.rgba.data(), bitmap.width * 4);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
};

pf::Point toPoints(int x, int y) {
    return {x / kScale, y / kScale};
}

// Hands one SDL event to the window; false when the window was closed.
bool handle(const SDL_Event& event, pf::UIWindow& window) {
    switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                window.sendTouch(pf::UITouch::Phase::began, toPoints(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.state & SDL_BUTTON_LMASK) {
                window.sendTouch(pf::UITouch::Phase::moved, toPoints(event.motion.x, event.motion.y));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                window.sendTouch(pf::UITouch::Phase::ended, toPoints(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            SDL_GetMouseState(&x, &y);
            const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            // The wheel turned up shows what is above: the offset shrinks.
            window.sendScrollWheel(toPoints(x, y),
                                   {flip * event.wheel.x * kWheelStep, -flip * event.wheel.y * kWheelStep});
            break;
        }
        case SDL_TEXTINPUT:
            window.sendText(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (const auto key = pf::windowKeyOfSDLKey(event.key.keysym.sym)) {
                window.sendKey(*key);
            }
            break;
        default:
            break;
    }
    return true;
}

// The shown view of that accessibility identifier under `view`, if any.
std::shared_ptr<pf::UIView> findView(const pf::UIView& view, const std::string& identifier) {
    for (const auto& subview : view.subviews()) {
        if (subview->isHidden()) {
            continue;
        }
        if (subview->accessibilityIdentifier == identifier) {
            return subview;
        }
        if (auto found = findView(*subview, identifier)) {
            return found;
        }
    }
    return nullptr;
}

std::shared_ptr<OVChatMessage> lastMessage() {
    auto conversation = OVManager::shared()->getChatConversation(kConversationId);
    return conversation ? conversation->messages().last() : nullptr;
}

// The name the conversation's context holds, as the bot stored the answer.
std::string storedName() {
    auto conversation = OVManager::shared()->getChatConversation(kConversationId);
    if (!conversation) {
        return {};
    }
    for (const auto& entry : conversation->botContextObjects()) {
        if (entry.key() == "name") {
            return entry.value().asString().value_or("");
        }
    }
    return {};
}

// Puts one key press or one piece of typed text into SDL's event queue, where the loop takes it
// as it takes a person's.
bool pushKey(SDL_Keycode sym) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = sym;
    return SDL_PushEvent(&event) == 1;
}

bool pushText(const std::string& text) {
    // A text event holds up to 31 bytes; a longer text goes in pieces cut between characters.
    constexpr std::size_t kPiece = sizeof(SDL_TextInputEvent::text) - 1;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.size(), start + kPiece);
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            --end;
        }
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        std::memcpy(event.text.text, text.data() + start, end - start);
        if (SDL_PushEvent(&event) != 1) {
            return false;
        }
        start = end;
    }
    return true;
}

// `name` typed as a person fixing a typo does: all but its first character, Home, the first
// character, End; then a stray letter typed at the start and taken back with Home and Delete,
// and End. The answer is `name` only when the window takes every one of those keys, whichever
// way the name's script runs.
bool pushTyping(const std::string& name) {
    std::size_t first = name.empty() ? 0 : 1;
    while (first < name.size() && (static_cast<unsigned char>(name[first]) & 0xC0) == 0x80) {
        ++first;
    }
    return pushText(name.substr(first)) && pushKey(SDLK_HOME) && pushText(name.substr(0, first)) &&
           pushKey(SDLK_END) && pushKey(SDLK_HOME) && pushText("x") && pushKey(SDLK_HOME) &&
           pushKey(SDLK_DELETE) && pushKey(SDLK_END);
}

int run(const std::optional<std::string>& answer) {
    // The loop runs on the wall clock; a home in a temporary folder with the bot in its bundle.
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Real);
    const auto made = makeTemporaryFolder("merrow-window");
    if (!made) {
        return 1;
    }
    const std::filesystem::path home = *made;
    pf::Sandbox::setHome(home);
    std::filesystem::create_directories(home / "bots");
    std::ofstream(home / "bots" / "hello.json") << kBot;
    pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.window", home / "bots"));

    // The screen the window stands for, then the screens.
    pf::UIScreen::main().setBounds({0, 0, kWidth, kHeight});
    pf::UIScreen::main().setScale(kScale);
    ov::installScreens();
    auto manager = OVManager::shared();
    int status = 1;
    // The bot before the start, as the start takes up the conversations left waiting.
    if (auto registered = manager->registerBot("hello", OVBotFetchingStrategy::offline("hello.json"));
        !registered) {
        std::cerr << "The bot cannot be used: " << registered.error().localizedDescription << '\n';
    } else if (auto started = manager->initialize({}, false); !started) {
        std::cerr << "The framework did not start: " << started.error().localizedDescription << '\n';
    } else {
        Screen screen;
        if (!screen.open()) {
            std::cerr << "No window: " << SDL_GetError() << '\n';
        } else {
            // The key window with the conversation screen in a navigation controller.
            auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, kWidth, kHeight});
            pf::UIApplication::shared().setDelegateWindow(window);
            window->makeKeyAndVisible();
            window->setHasPhysicalKeyboard(true);
            bool failed = false;
            manager->controller(
                OVChatConversation("hello", kConversationId), nullptr, {},
                [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
                    if (!made) {
                        std::cerr << "No conversation screen: " << (error ? error->localizedDescription : "")
                                  << '\n';
                        failed = true;
                        return;
                    }
                    window->setRootViewController(std::make_shared<pf::UINavigationController>(made));
                });

            SDL_StartTextInput();
            auto& loop = pf::MainLoop::shared();
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            bool open = true;
            bool typed = false;
            bool answered = false;
            double lastFrame = -1;
            while (open && !failed && std::chrono::steady_clock::now() < giveUp) {
                // The main loop's due work, then the layout it asks for.
                while (loop.runNextUntil(loop.nowNanos())) {
                }
                window->layoutIfNeeded();
                auto last = lastMessage();
                if (last && last->endType()) {
                    status = 0;
                    break;
                }
                // The question: once the answer bar has the focus, the name goes into SDL's own
                // queue as a person's keyboard sends it, fixed on the way with the caret keys,
                // and the bar's send control (#send) is tapped where it is shown, as a person does.
                if (answer && !answered && last && last->doesContainAChatInput() &&
                    last->status() == "sent") {
                    if (!typed) {
                        typed = window->firstResponder() && pushTyping(*answer);
                    } else if (auto send = findView(*window, "send");
                               send &&
                               SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) == 0) {
                        const pf::Rect frame = send->convert(send->bounds(), window.get());
                        const pf::Point centre{frame.midX(), frame.midY()};
                        window->sendTouch(pf::UITouch::Phase::began, centre);
                        window->sendTouch(pf::UITouch::Phase::ended, centre);
                        answered = true;
                    }
                }
                const double now = loop.now();
                if (now - lastFrame >= kFrameInterval) {
                    screen.present(*window);
                    lastFrame = now;
                }
                // Wait for an event until the loop's next deadline, a frame later at most (work
                // that other threads post, and animations, are seen at the next frame).
                const auto next = loop.nextDeadline();
                double wait =
                    next ? std::max(0.0, static_cast<double>(*next - loop.nowNanos()) / 1e9) : kFrameInterval;
                wait = std::min(wait, kFrameInterval);
                SDL_Event event;
                if (SDL_WaitEventTimeout(&event, static_cast<int>(std::ceil(wait * 1000)))) {
                    do {
                        open = handle(event, *window);
                    } while (open && SDL_PollEvent(&event));
                }
            }
            SDL_StopTextInput();
            if (status == 0 && answer && storedName() != *answer) {
                std::cerr << "The answer was stored as \"" << storedName() << "\", not \"" << *answer
                          << "\".\n";
                status = 1;
            } else if (status == 0) {
                screen.present(*window);
                std::cout << "The bot has ended.\n";
            } else if (!failed) {
                std::cerr << "The bot did not reach its end.\n";
            }
            window->setRootViewController(nullptr);
        }
    }
    manager->stop();
    manager.reset();
    pf::ServiceContext::current().reset();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> answer;
    if (argc == 3 && std::strcmp(argv[1], "--answer") == 0) {
        answer = argv[2];
    } else if (argc != 1) {
        std::cerr << "usage: merrow_example_window [--answer NAME]\n";
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "SDL: " << SDL_GetError() << '\n';
        return 1;
    }
    const int status = run(answer);
    SDL_Quit();
    return status;
}
