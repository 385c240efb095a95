// An example host without screens: puts the main loop on the real clock, opens a sandbox in a
// temporary folder, registers the sample survey bot before the start, plays it to its end
// with scripted answers in its own loop (due work, its answers, then waiting until the next
// deadline or a post from another thread), and prints the stored conversation's export
// document.
// Usage: merrow_example_host [IDENTIFIER]
// With an identifier, the application of that identifier keeps its data in its own home
// ($XDG_DATA_HOME/IDENTIFIER, else ~/.local/share/IDENTIFIER) instead, and leaves it there.
// Built with MERROW_EXAMPLE_RESOURCES_DIR (pkg-config --variable=resourcesdir merrow), it
// gives the framework the installed resources' folder: a host that links the static
// libraries without CMake does.
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatInputChoice.hpp"
#include "Merrow/storemodel/OVChatInputNumber.hpp"
#include "Merrow/storemodel/OVChatInputOption.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Version.hpp"

namespace {

constexpr const char* kConversationId = "example";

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

// The scripted answer to a question, by the kind of answer it asks for.
std::optional<OVMessageContent> answerTo(const OVChatMessage& question) {
    if (auto choice = question.inputChoice()) {
        auto options = choice->options().toVector();
        if (options.empty()) {
            return std::nullopt;
        }
        if (choice->type() == "boolean") {
            return OVMessageContent::Boolean{true, options.front()->toSimpleObject()};
        }
        return OVMessageContent::MultipleObject{{options.front()->toSimpleObject()}};
    }
    if (question.inputDate()) {
        return OVMessageContent::Date{pf::Date(631152000.0), "1990-01-01"};
    }
    if (auto number = question.inputNumber()) {
        const std::string type = number->type();
        if (type == "distance" || type == "altitude") {
            return OVMessageContent::Distance{350, "350"};
        }
        if (type == "duration") {
            return OVMessageContent::Duration{1800, "1800"};
        }
        return OVMessageContent::Number{4, "4"};
    }
    if (question.inputPicture()) {
        return OVMessageContent::Skip{"No photo"};
    }
    if (question.inputCustomController()) {
        return OVMessageContent::Custom{pf::Object{{"value", "linked"}}, "example"};
    }
    return OVMessageContent::text("Ann");
}

// Appends the user's answer to the conversation, as a conversation screen does.
bool answer(OVChatConversation& conversation, const OVMessageContent& content) {
    auto message = std::make_shared<OVChatMessage>();
    message->setIsFromServer(false);
    const pf::Date now = pf::Date::now();
    message->setUpdatedAt(now);
    message->setSendingDate(now);
    auto store = OVManager::defaultStore();
    if (!store) {
        return false;  // the store cannot be opened: one error line said why
    }
    return store
        ->write([&] {
            if (auto saved = message->trySetContent(content); !saved) {
                store->failWrite(saved.error());
                return;
            }
            conversation.messages().append(message);
            conversation.setUpdatedAt(now);
        })
        .ok();
}

// The host's loop: runs the main loop's due work, answers each question once, and waits until
// the next deadline or a post from another thread, until the bot has ended. False when the
// conversation stops without an end: nothing is scheduled and nothing is posted for a while.
bool play() {
    constexpr double kIdleSeconds = 5;
    auto& loop = pf::MainLoop::shared();
    std::string answered;
    for (;;) {
        // Due work: the engine's timers, store notifications, completions.
        while (loop.runNextUntil(loop.nowNanos())) {
        }
        if (auto conversation = OVManager::shared()->getChatConversation(kConversationId)) {
            auto last = conversation->messages().last();
            // A question waits: the bot's last message, sent, asking something, not yet handled.
            if (last && last->nodeId() && last->status() == "sent" && last->doesContainAChatInput() &&
                !last->isTreatedByServer() && last->id() != answered) {
                answered = last->id();
                auto content = answerTo(*last);
                if (!content || !answer(*conversation, *content)) {
                    return false;
                }
                continue;
            }
            if (!conversation->botRunning()) {
                return true;
            }
        }
        // Waiting: until the next deadline, or until another thread posts work.
        if (const auto next = loop.nextDeadline()) {
            loop.waitForPost(std::max(0.0, static_cast<double>(*next - loop.nowNanos()) / 1e9));
        } else if (!loop.waitForPost(kIdleSeconds)) {
            return false;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::cerr << "Merrow " << pf::frameworkVersion() << '\n';
    // The main loop on the real clock, first: it starts on the virtual clock that tests drive,
    // where nothing that waits ever falls due, and resetting it drops the work queued so far.
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Real);
#ifdef MERROW_EXAMPLE_RESOURCES_DIR
    pf::Bundle::setResourcesRoot(MERROW_EXAMPLE_RESOURCES_DIR);
#endif
    const std::optional<std::string> identifier =
        argc > 1 ? std::optional<std::string>(argv[1]) : std::nullopt;
    std::filesystem::path home;
    if (!identifier) {
        // The host's sandbox: a temporary home with its Documents and Library folders.
        auto made = makeTemporaryFolder("merrow-example");
        if (!made) {
            return 1;
        }
        home = *made;
        pf::Sandbox::setHome(home);
    }

    // The sample bots ship with the framework's resources; a host ships its own bots in its
    // main bundle the same way. Its identifier names the application's own home.
    pf::Bundle::setMain(pf::Bundle::fromDirectory("main", identifier.value_or("com.example.host"),
                                                  pf::Bundle::resourcesRoot() / "bots"));
    // The bots before the start: the start takes up the conversations left waiting (on a
    // hand-over to a next bot too), and finds only the bots registered by then.
    auto manager = OVManager::shared();
    if (auto registered = manager->registerBot("survey", OVBotFetchingStrategy::offline("survey.json"));
        !registered) {
        std::cerr << "The bot cannot be used: " << registered.error().localizedDescription << '\n';
        return 1;
    }
    if (auto started = manager->initialize({}, false); !started) {
        std::cerr << "The framework did not start: " << started.error().localizedDescription << '\n';
        return 1;
    }
    // Scripted answers need no typing pace: the bot's messages come at once.
    manager->timingConfiguration().setAllInstantaneous();

    int status = 0;
    manager->createNewChatConversation(
        "survey", kConversationId, {}, [&status](std::optional<std::string>, std::optional<pf::Error> error) {
            if (error) {
                std::cerr << "No conversation: " << error->localizedDescription << '\n';
                status = 1;
            }
        });
    if (!play()) {
        std::cerr << "The conversation stopped without an end.\n";
        status = 1;
    }
    if (status == 0) {
        auto document = manager->exportChatConversation(kConversationId);
        if (!document) {
            std::cerr << "The conversation was not stored.\n";
            status = 1;
        } else {
            std::cout << document->toString() << '\n';
        }
    }

    manager->stop();
    manager.reset();
    pf::ServiceContext::current().reset();
    if (!home.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return status;
}
