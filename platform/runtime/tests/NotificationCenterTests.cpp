/*
 * Runs the notification center through a fixture that takes the default center and logs handler
 * calls as labels in one vector, so the order of the labels shows who was called and when. A
 * registration ends with the token that addObserver returns, with an explicit removal or with its
 * owner's death, and the tests play these against a delivery in progress. Handlers run before post
 * returns, so expectations follow a post without advancing the clock. Later tests cover the
 * payload readers, a post from a second thread and the content size category, which reports its
 * changes through the same center.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class NotificationCenterTest : public test::VirtualClockTest {
protected:
    // Fetched in a member initializer, so it runs after the base fixture's constructor and before
    // the test body.
    std::shared_ptr<NotificationCenter> center = NotificationCenter::defaultCenter();
    std::vector<std::string> calls;

    // The label is copied into the closure, so registrations do not share it. The closure also
    // holds this, so it must not run once the fixture is gone.
    NotificationCenter::Handler record(std::string label) {
        return [this, label](const Notification&) { calls.push_back(label); };
    }
};

TEST_F(NotificationCenterTest, deliversSynchronouslyInRegistrationOrder) {
    // The tokens are named although nothing reads them: a discarded token would end its
    // registration before the post.
    auto a = center->addObserver({}, "KeyboardInputSizeChanged", record("a"));
    auto b = center->addObserver({}, "KeyboardInputSizeChanged", record("b"));
    auto other = center->addObserver({}, "showCustomController", record("other"));
    auto c = center->addObserver({}, "KeyboardInputSizeChanged", record("c"));
    center->post("KeyboardInputSizeChanged", 120.0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));
}

// All four are registered when the post begins. The first handler ends the second through its
// token and the third through its owner, and neither is called although delivery had started; the
// fourth still is, so a removal in mid-delivery must not make the center skip the observers that
// follow.
TEST_F(NotificationCenterTest, observerRemovedDuringDeliveryIsNotCalled) {
    ObservationToken second;
    // Stays alive to the end of the test, so the third observer is dropped by removeObserver and
    // not because its owner died.
    auto owner = std::make_shared<int>(0);
    auto first = center->addObserver({}, "n", [&](const Notification&) {
        calls.push_back("first");
        second.invalidate();
        center->removeObserver(owner);
    });
    second = center->addObserver({}, "n", record("second"));
    auto third = center->addObserver(owner, "n", record("third"));
    auto fourth = center->addObserver({}, "n", record("fourth"));
    center->post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "fourth"}));
    EXPECT_FALSE(second.isActive());
    EXPECT_FALSE(third.isActive());
}

TEST_F(NotificationCenterTest, observerAddedDuringDeliveryWaitsForTheNextPost) {
    ObservationToken late;
    auto first = center->addObserver({}, "n", [&](const Notification&) {
        calls.push_back("first");
        // Without this check the second post would register again and replace the token. The first
        // post logs "first" and adds the late observer; the second logs "first", then "late".
        if (!late.isActive()) {
            late = center->addObserver({}, "n", record("late"));
        }
    });
    center->post("n");
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    center->post("n");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST_F(NotificationCenterTest, observerMayRemoveItselfWhileRunning) {
    ObservationToken self;
    // The token is declared before this assignment because the handler captures it by reference
    // and invalidates it from inside its own call.
    self = center->addObserver({}, "n", [&](const Notification& n) {
        self.invalidate();
        calls.push_back(n.name);  // the handler and its captures are still alive here
    });
    center->post("n");
    center->post("n");
    EXPECT_EQ(calls, std::vector<std::string>{"n"});
}

TEST_F(NotificationCenterTest, tokenDestructionEndsTheRegistration) {
    {
        auto token = center->addObserver({}, "n", record("scoped"));
        center->post("n");
    }
    center->post("n");
    EXPECT_EQ(calls, std::vector<std::string>{"scoped"});
    // The entry itself must be gone from the center, not just muted.
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST_F(NotificationCenterTest, deadOwnerIsSkippedAndPruned) {
    auto owner = std::make_shared<std::string>("view");
    auto token = center->addObserver(owner, "n", record("owned"));
    // The token is still held here, so the registration ends through the dead owner alone. The
    // post that meets it also drops the entry, which brings the count to zero.
    owner.reset();
    center->post("n");
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(token.isActive());
    EXPECT_EQ(center->observerCount(), 0u);
}

TEST_F(NotificationCenterTest, removeObserverTakesEveryRegistrationOfTheOwnerOrOneName) {
    auto owner = std::make_shared<int>(1);
    auto other = std::make_shared<int>(2);
    auto t1 = center->addObserver(owner, "a", record("owner-a"));
    auto t2 = center->addObserver(owner, "b", record("owner-b"));
    auto t3 = center->addObserver(other, "a", record("other-a"));
    // Takes away just the "b" registration: the post of "b" then reaches nobody, and the first
    // post of "a" still reaches both owners. After the removal without a name, the last "a"
    // reaches the other owner alone.
    center->removeObserver(owner, "b");
    center->post("b");
    center->post("a");
    center->removeObserver(owner);
    center->post("a");
    EXPECT_EQ(calls, (std::vector<std::string>{"owner-a", "other-a", "other-a"}));
}

TEST_F(NotificationCenterTest, senderFilterMatchesOnlyThatSender) {
    struct Field {
        // A virtual destructor makes the types polymorphic, which finding the most-derived object
        // from a base pointer requires.
        virtual ~Field() = default;
    };
    struct TextField : Field {};
    auto mine = std::make_shared<TextField>();
    auto theirs = std::make_shared<TextField>();
    const void* seen = nullptr;
    std::any object;
    auto filtered =
        center->addObserver({}, "UITextFieldTextDidChangeNotification", mine, [&](const Notification& n) {
            seen = n.sender;
            object = n.object;
        });
    center->post("UITextFieldTextDidChangeNotification", theirs);
    EXPECT_EQ(seen, nullptr);
    center->post("UITextFieldTextDidChangeNotification", mine);
    // any_cast needs the exact stored type, so this also shows that the object arrives as the
    // shared_ptr type it was posted with.
    EXPECT_EQ(std::any_cast<std::shared_ptr<TextField>>(object), mine);
    // Cleared so that the next check cannot pass on the address left by the previous post.
    seen = nullptr;
    // Posting through a base pointer still matches: identity is the most-derived address.
    std::shared_ptr<TextField> asBase = mine;
    center->post("UITextFieldTextDidChangeNotification", std::static_pointer_cast<Field>(asBase));
    EXPECT_EQ(seen, mine.get());
}

TEST_F(NotificationCenterTest, payloadReadersAcceptNumbersAndTexts) {
    EXPECT_EQ(asCGFloat(std::any(216.5)), 216.5);
    // 12.5 has an exact binary form, so widening the float loses nothing and plain equality holds.
    EXPECT_EQ(asCGFloat(std::any(12.5f)), 12.5);
    EXPECT_EQ(asCGFloat(std::any(300)), 300.0);
    EXPECT_EQ(asCGFloat(std::any(7L)), 7.0);
    // Text is not parsed as a number: "12" gives 0.0, the same as an empty payload, so a zero
    // result does not tell a caller that a number was there.
    EXPECT_EQ(asCGFloat(std::any(std::string("12"))), 0.0);
    EXPECT_EQ(asCGFloat(std::any()), 0.0);
    EXPECT_EQ(asString(std::any(std::string("ChatController"))), "ChatController");
    // A literal is held in std::any as a const char*, a different type from std::string, and the
    // reader has to accept both.
    EXPECT_EQ(asString(std::any("literal")), "literal");
    EXPECT_EQ(asString(std::any(3)), std::nullopt);
}

TEST_F(NotificationCenterTest, userInfoTravelsWithTheNotification) {
    CGFloat height = 0;
    auto token = center->addObserver({}, "n", [&](const Notification& n) {
        // info returns a pointer that is null for an absent key, so it is checked before it is
        // dereferenced. A failed ASSERT leaves just the handler, not the test body.
        ASSERT_NE(n.info("height"), nullptr);
        height = asCGFloat(*n.info("height"));
        EXPECT_EQ(n.info("missing"), nullptr);
    });
    // The object is left empty here; the values travel in the user info alone.
    center->post("n", {}, UserInfo{{"height", 44.0}});
    EXPECT_EQ(height, 44.0);
}

TEST_F(NotificationCenterTest, postFromAnotherThreadDeliversOnThatThread) {
    std::thread::id deliveredOn;
    auto token =
        center->addObserver({}, "n", [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        center->post("n");
    });
    // The join comes before the two ids are read, so the worker's writes are visible here. Had
    // nothing been delivered, deliveredOn would still be the id of no thread and the comparison
    // would fail.
    t.join();
    EXPECT_EQ(deliveredOn, worker);
}

TEST_F(NotificationCenterTest, tokenOutlivingTheCenterIsHarmless) {
    auto token = center->addObserver({}, "n", record("x"));
    // Both the fixture's pointer and the context's services are let go before the token is
    // questioned. The token must then report itself inactive and accept invalidate without
    // reaching for the center.
    center.reset();
    ServiceContext::current().reset();
    EXPECT_FALSE(token.isActive());
    token.invalidate();
}

TEST_F(NotificationCenterTest, changingTheContentSizeCategoryPostsTheNewValueOnce) {
    std::vector<ContentSizeCategory> received;
    auto token =
        center->addObserver({}, kContentSizeCategoryDidChangeNotification, [&](const Notification& n) {
            received.push_back(std::any_cast<ContentSizeCategory>(*n.info(kContentSizeCategoryNewValueKey)));
        });
    EXPECT_EQ(preferredContentSizeCategory(), ContentSizeCategory::Large);
    setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityMedium);
    // Sets the value already in force, which must not post: one entry is expected after two calls.
    setPreferredContentSizeCategory(ContentSizeCategory::AccessibilityMedium);
    EXPECT_EQ(received, std::vector<ContentSizeCategory>{ContentSizeCategory::AccessibilityMedium});
    EXPECT_TRUE(isAccessibilityCategory(preferredContentSizeCategory()));
    // Code may compare categories by order: unspecified sorts below the smallest size, and the
    // accessibility sizes sort above the largest ordinary one.
    EXPECT_LT(ContentSizeCategory::Unspecified, ContentSizeCategory::ExtraSmall);
    EXPECT_LT(ContentSizeCategory::ExtraExtraExtraLarge, ContentSizeCategory::AccessibilityMedium);
}

}  // namespace
}  // namespace pf
