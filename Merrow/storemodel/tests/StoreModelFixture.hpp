// Fixture of the store model's tests: the virtual clock first, then the process's store
// configured in memory (or, for tests of the file, left to the store model's own
// configuration in the test's temporary sandbox).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace ov::test {

class StoreModelTest : public pf::test::VirtualClockTest {
protected:
    void useMemoryStore() {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "storemodel-test", workflowManagerVersion, workflowManagerSchema()));
    }

    std::shared_ptr<pf::Store> store() { return WorkflowManager(); }

    void commit(const std::function<void()>& body) {
        auto result = store()->write(body);
        ASSERT_TRUE(result.ok()) << result.error().localizedDescription;
    }

    static std::shared_ptr<OVChatInputOption> option(std::string title, std::string associatedValue) {
        auto o = std::make_shared<OVChatInputOption>();
        o->setTitle(std::move(title));
        o->setAssociatedValue(std::move(associatedValue));
        return o;
    }
};

// Records every collection callback.
struct ChangeLog {
    std::vector<pf::CollectionChange> calls;
    pf::CollectionHandler handler() {
        return [this](const pf::CollectionChange& change) { calls.push_back(change); };
    }
    std::size_t updates() const {
        std::size_t n = 0;
        for (const auto& c : calls) {
            n += c.kind == pf::CollectionChange::Kind::Update ? 1 : 0;
        }
        return n;
    }
    const pf::CollectionChange& last() const { return calls.back(); }
};

}  // namespace ov::test
