// A host whose framework resources are missing or incomplete: it follows the set-up (screens,
// main bundle, initialize(), a bot) and asks for a conversation screen. Each case runs as a
// host process of its own in which programming errors stop the program, as in a host's
// build; the host must be told through the returned errors and end normally.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

namespace fs = std::filesystem;

// How many times `part` occurs in `text`.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Copies the framework's bundle from `root` to `copy` without the files of the image `name`.
void copyBundleWithoutImage(const fs::path& root, const fs::path& copy, const std::string& name) {
    fs::create_directories(copy);
    fs::copy(root / "Merrow", copy / "Merrow", fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(copy / "Merrow" / "images")) {
        const std::string file = entry.path().filename().string();
        if (file.substr(0, file.find_first_of("@.")) == name) {
            fs::remove(entry.path());
        }
    }
}

class MissingResourcesTest : public pf::test::VirtualClockTest {
protected:
    const fs::path shipped = pf::Bundle::resourcesRoot();
    const fs::path scratch = pf::Sandbox::current()->caches();
};

TEST_F(MissingResourcesTest, aHostWithoutItsResourcesGetsErrorsAndEndsNormally) {
    struct Case {
        std::string name;
        // Points the look-up at resources that are missing or incomplete.
        std::function<void()> breakResources;
        // The error of initialize(), when there is one, and that of controller()'s completion
        // each hold these texts once.
        std::vector<std::string> startError;
        std::vector<std::string> screenError;
    };
    const std::string setRoot = "pf::Bundle::setResourcesRoot()";
    const std::string variable = "MERROW_RESOURCES_DIR";
    const fs::path nowhere = scratch / "nowhere";
    const fs::path empty = scratch / "empty";
    const fs::path incomplete = scratch / "incomplete";
    const std::vector<std::string> notFound = {nowhere.string(), setRoot, variable};
    const std::vector<std::string> withoutBundle = {empty.string() + " (a folder without \"Merrow\")",
                                                    setRoot, variable};
    const std::vector<Case> cases = {
        {"a folder given that does not exist", [&] { pf::Bundle::setResourcesRoot(nowhere); }, notFound,
         notFound},
        {"an empty folder given",
         [&] {
             fs::create_directories(empty);
             pf::Bundle::setResourcesRoot(empty);
         },
         withoutBundle, withoutBundle},
        {"the variable naming an empty folder",
         [&] {
             fs::create_directories(empty);
             setenv("MERROW_RESOURCES_DIR", empty.c_str(), 1);
         },
         withoutBundle, withoutBundle},
        {"a bundle without a bubble image",
         [&] {
             copyBundleWithoutImage(shipped, incomplete, "default_incomingBubble");
             pf::Bundle::setResourcesRoot(incomplete);
         },
         {},
         {"\"default_incomingBubble\"", (incomplete / "Merrow").string(), setRoot, variable}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                // As in a host's build: a programming error aborts the process.
                pf::setFatalThrows(false);
                // The host ships its bots in its main bundle, wherever the framework is.
                pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", shipped / "bots"));
                c.breakResources();
                int problems = 0;
                auto expectNamed = [&problems](const char* what, const std::optional<pf::Error>& error,
                                               const std::vector<std::string>& parts) {
                    if (parts.empty() != !error) {
                        std::cerr << what
                                  << (error ? " failed: " + error->localizedDescription : " succeeded")
                                  << '\n';
                        ++problems;
                        return;
                    }
                    for (const auto& part : parts) {
                        if (occurrences(error->localizedDescription, part) != 1) {
                            std::cerr << what << " does not name " << part
                                      << " once: " << error->localizedDescription << '\n';
                            ++problems;
                        }
                    }
                };

                ov::installScreens();
                auto manager = OVManager::shared();
                auto started = manager->initialize({}, false);
                expectNamed("initialize()",
                            started ? std::nullopt : std::optional<pf::Error>(started.error()), c.startError);
                (void)manager->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
                bool completed = false;
                manager->controller(
                    OVChatConversation("welcome", "conversation"), nullptr, {},
                    [&](std::shared_ptr<OVChatMessageViewController> screen, std::optional<pf::Error> error) {
                        completed = true;
                        expectNamed("controller()", error, c.screenError);
                        if (screen) {
                            std::cerr << "controller() gave a screen\n";
                            ++problems;
                        }
                    });
                clock.runUntilIdle();
                if (!completed) {
                    std::cerr << "controller() did not complete\n";
                    ++problems;
                }
                manager->stop();
                // Ends without the test process's clean-up, which would remove the temporary
                // folders that the test process still uses.
                _exit(problems == 0 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

}  // namespace
