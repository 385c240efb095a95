// The engine over a store file in the test's sandbox, with a way to end the "process" (every
// singleton, the open store and all queued work dropped) and start a new one on the same
// sandbox and file, as a host application that is ended and launched again.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/store/StoreProvider.hpp"

namespace engine_test {

class ProcessTest : public EngineTest {
protected:
    ProcessTest() : sandbox(pf::Sandbox::current()) { useFileStore(); }

    // The engine's store file.
    std::string storeFile() const { return (sandbox->documents() / ov::kWorkflowManagerFileName).string(); }

    void useFileStore() {
        std::filesystem::create_directories(sandbox->documents());
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::file(
            storeFile(), ov::workflowManagerVersion, ov::workflowManagerSchema()));
    }

    // The host's bundle: the sample bots, or the directory the test chose.
    void useMainBundle() {
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", bundleDirectory));
    }

    // Ends the process as a crash would: nothing queued runs. The old delegate is kept with
    // the host answers it never gave, so that they can be dropped after the test.
    void endProcess() {
        previous = delegate;
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::Sandbox::setCurrent(sandbox);
        useMainBundle();
        useFileStore();
        delegate = std::make_shared<RecordingDelegate>();
    }

    // Plays, answering every question of `id` (and every asynchronous task but the first held
    // one), until `done()` holds.
    bool playAnsweringUntil(const std::string& id, const std::function<bool()>& done) {
        return playUntil([&] {
            if (auto question = pendingQuestion(id)) {
                answer(id, sampleAnswer(*question));
            }
            while (delegate->heldTasks.size() > 1) {
                auto completion = delegate->heldTasks.back();
                delegate->heldTasks.pop_back();
                completion(OVWorkflowManagerAsyncTaskResponse::default_());
            }
            return done();
        });
    }

    // The node ids of the conversation's bot messages, oldest first.
    std::vector<std::string> nodesOf(const std::string& id) {
        std::vector<std::string> nodes;
        if (auto stored = conversation(id)) {
            for (const auto& message : stored->allMessages()) {
                if (message->nodeId()) {
                    nodes.push_back(*message->nodeId());
                }
            }
        }
        return nodes;
    }

    ~ProcessTest() override {
        // Late answers of the ended process: their work is queued on a loop that the fixture
        // empties.
        if (previous) {
            for (auto& completion : previous->heldTasks) {
                completion(OVWorkflowManagerAsyncTaskResponse::default_());
            }
            for (auto& completion : previous->heldOptions) {
                completion(OVWorkflowManagerDataSourceResponse::default_());
            }
        }
    }

    std::shared_ptr<RecordingDelegate> previous;
    std::shared_ptr<pf::Sandbox> sandbox;
    std::filesystem::path bundleDirectory = pf::Bundle::resourcesRoot() / "bots";
};

}  // namespace engine_test
