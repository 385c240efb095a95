/*
 * Checks how UIControl registers targets, turns touches into events and highlights, and dispatches
 * actions. Targets append to one shared log, so the order of calls across several targets can be
 * compared as a single list. Events are either sent directly with sendActions, which leaves touch
 * tracking out, or produced by simulated touches that go through tracking first. RecordingControl
 * adds the sequence of highlight assignments to what can be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"

using namespace pf;

namespace {

struct Log {
    std::vector<std::string> lines;
};

// Writes its name and the called method to the log, which tells two targets apart when both have
// the same action registered.
class Target : public NSObject {
public:
    Target(std::shared_ptr<Log> log, std::string name) : m_log(std::move(log)), m_name(std::move(name)) {}
    void first() { m_log->lines.push_back(m_name + ".first"); }
    void second() { m_log->lines.push_back(m_name + ".second"); }
    void withSender(UIControl& sender) {
        // std::to_string promotes the bool to int, so the line ends in 1 or 0, not true or false.
        m_log->lines.push_back(m_name + ".sender highlighted=" + std::to_string(sender.isHighlighted()));
    }

private:
    std::shared_ptr<Log> m_log;
    std::string m_name;
};

// Records every highlight assignment, as an observer of the property would.
class RecordingControl : public UIControl {
public:
    using UIControl::UIControl;
    std::vector<bool> highlights;
    void setHighlighted(bool h) override {
        // The value is noted before the base class sees it, so assigning the same value again
        // still counts.
        highlights.push_back(h);
        UIControl::setHighlighted(h);
    }
};

class ControlTest : public test::VirtualClockTest {
protected:
    // Must stay declared above the two targets: members are initialised in declaration order, and
    // their initialisers copy this pointer.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<Target> a = std::make_shared<Target>(log, "a");
    std::shared_ptr<Target> b = std::make_shared<Target>(log, "b");
    std::shared_ptr<RecordingControl> control = UIView::make<RecordingControl>(Rect{0, 0, 100, 40});
};

}  // namespace

TEST_F(ControlTest, actionsFireInRegistrationOrderAndDuplicatesAreIgnored) {
    control->addTarget(b, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);
    control->addTarget(a, PF_SELECTOR(Target, second), UIControlEvents::touchUpInside);
    control->addTarget(b, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);  // duplicate
    control->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::valueChanged);
    control->sendActions(UIControlEvents::touchUpInside);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"b.first", "a.second"}));
    log->lines.clear();
    // A combined mask fires the registrations of both events, and the repeated b.first still
    // appears only once.
    control->sendActions(UIControlEvents::touchUpInside | UIControlEvents::valueChanged);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"b.first", "a.second", "a.first"}));
}

TEST_F(ControlTest, removingByTargetActionAndEventLeavesTheRest) {
    control->addTarget(a, PF_SELECTOR(Target, first),
                       UIControlEvents::touchUpInside | UIControlEvents::valueChanged);
    control->addTarget(a, PF_SELECTOR(Target, second), UIControlEvents::touchUpInside);
    control->addTarget(b, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);

    control->removeTarget(a, nullptr, UIControlEvents::touchUpInside);  // every action of a, this event only
    // With nothing left for this target and event the result is nullopt, not an empty list.
    EXPECT_EQ(control->actions(a, UIControlEvents::touchUpInside), std::nullopt);
    EXPECT_EQ(control->actions(a, UIControlEvents::valueChanged), (std::vector<std::string>{"first"}));
    // Target a still counts through its valueChanged registration, and b through touchUpInside.
    EXPECT_EQ(control->allTargets().size(), 2u);

    // removeTarget takes the selector by pointer, with null standing for any action, so the
    // selector needs a named variable.
    const Selector first = PF_SELECTOR(Target, first);
    control->removeTarget(nullptr, &first, UIControlEvents::allEvents);  // that action of every target
    EXPECT_TRUE(control->allTargets().empty());
}

TEST_F(ControlTest, targetsAreHeldWeakly) {
    control->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);
    // The fixture's pointer is the only strong one, so this destroys the target, provided the
    // control has not kept it alive.
    a.reset();
    control->sendActions(UIControlEvents::touchUpInside);
    EXPECT_TRUE(log->lines.empty());
    EXPECT_TRUE(control->allTargets().empty());
}

TEST_F(ControlTest, anActionOfTheWrongClassIsAProgrammingError) {
    class Other : public NSObject {
    public:
        void run() {}
    };
    // Registering the mismatched selector is accepted; the class is checked when the action is
    // sent, since a is a Target and not an Other.
    control->addTarget(a, PF_SELECTOR(Other, run), UIControlEvents::touchUpInside);
    EXPECT_THROW(control->sendActions(UIControlEvents::touchUpInside), ProgrammingError);
}

TEST_F(ControlTest, touchTrackingHighlightsAndFiresOnlyOnUpInside) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        test::TouchEnd end;
        std::vector<bool> highlights;
        bool fires;
    };
    // The control is 100 by 40 at the origin: the first point is its centre, the second lies 160
    // points below its bottom edge.
    const Point in{50, 20}, out{50, 200};
    // Highlights are assigned on every step, not only when they change. Dragging out and lifting
    // gives true on touch down, false on leaving and false again on lifting; the cancelled case
    // gives true twice, for the touch down and the move inside, then false.
    const std::vector<Case> cases = {
        {"tap", {in}, test::TouchEnd::ended, {true, false}, true},
        {"drag out and lift", {in, out}, test::TouchEnd::ended, {true, false, false}, false},
        {"drag out and back", {in, out, in}, test::TouchEnd::ended, {true, false, true, false}, true},
        {"cancelled", {in, in}, test::TouchEnd::cancelled, {true, true, false}, false},
    };
    control->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);
    // Lifting outside logs b.first, which is why the check below counts a.first instead of
    // expecting an empty log.
    control->addTarget(b, PF_SELECTOR(Target, first), UIControlEvents::touchUpOutside);
    for (const auto& c : cases) {
        control->highlights.clear();
        log->lines.clear();
        test::simulateTouch(control, c.points, c.end);
        EXPECT_EQ(control->highlights, c.highlights) << c.name;
        EXPECT_EQ(std::count(log->lines.begin(), log->lines.end(), "a.first"), c.fires ? 1 : 0) << c.name;
        EXPECT_FALSE(control->isHighlighted()) << c.name;
    }
}

TEST_F(ControlTest, highlightIsClearedBeforeTouchUpInsideFires) {
    control->addTarget(a, PF_SELECTOR(Target, withSender), UIControlEvents::touchUpInside);
    control->addTarget(a, PF_SELECTOR(Target, withSender), UIControlEvents::touchDown);
    test::tap(control);
    // The lines follow the touch, not the registration: touchDown was added second but logs first,
    // while the highlight is on.
    EXPECT_EQ(log->lines, (std::vector<std::string>{"a.sender highlighted=1", "a.sender highlighted=0"}));
}

TEST_F(ControlTest, disabledControlTracksNothing) {
    control->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::allTouchEvents);
    control->setEnabled(false);
    test::tap(control);
    EXPECT_TRUE(log->lines.empty());
    // The highlight setter is not called at all, not even with false.
    EXPECT_TRUE(control->highlights.empty());
    EXPECT_TRUE(contains(control->state(), UIControlState::disabled));
}

TEST_F(ControlTest, tapRecogniserOfAnAncestorDoesNotTakeTheControlsTap) {
    auto container = UIView::make(Rect{0, 0, 300, 300});
    container->addSubview(control);
    auto recogniser = std::make_shared<UITapGestureRecognizer>(b, PF_SELECTOR(Target, second));
    container->addGestureRecognizer(recogniser);
    control->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::touchUpInside);
    test::tap(control);
    EXPECT_EQ(log->lines, std::vector<std::string>{"a.first"});
    log->lines.clear();
    // This point is outside the control but inside the container, and proves that the recogniser
    // does fire when no control is in the way.
    test::tap(container, {200, 200});
    EXPECT_EQ(log->lines, std::vector<std::string>{"b.second"});
}

TEST_F(ControlTest, selectedSetterRunsOnEveryAssignmentAndSendsNoEvent) {
    class Counting : public UIControl {
    public:
        int sets = 0;
        void setSelected(bool s) override {
            ++sets;
            UIControl::setSelected(s);
        }
    };
    auto c = UIView::make<Counting>();
    // Registered for every event, so that an event of any kind sent by the setter would show in
    // the log.
    c->addTarget(a, PF_SELECTOR(Target, first), UIControlEvents::allEvents);
    c->setSelected(true);
    c->setSelected(true);
    EXPECT_EQ(c->sets, 2);
    EXPECT_TRUE(contains(c->state(), UIControlState::selected));
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(ControlTest, actionWithoutTargetGoesUpTheResponderChain) {
    // The container's controller stands in as the responder that has the method.
    class Handler : public UIResponder {
    public:
        int calls = 0;
        void handle() { ++calls; }
    };
    auto handler = std::make_shared<Handler>();
    auto container = UIView::make(Rect{0, 0, 300, 300});
    // This puts the handler on the responder chain above the container, where an action sent from
    // the control can reach it.
    container->setViewController(handler);
    container->addSubview(control);
    control->addTarget(nullptr, PF_SELECTOR(Handler, handle), UIControlEvents::touchUpInside);
    control->addTarget(nullptr, PF_SELECTOR(Handler, handle), UIControlEvents::touchUpInside);  // duplicate
    EXPECT_EQ(control->actions(nullptr, UIControlEvents::touchUpInside), std::vector<std::string>{"handle"});
    test::tap(control);
    // A single call shows that a repeated registration is ignored without a target too.
    EXPECT_EQ(handler->calls, 1);
    const Selector handle = PF_SELECTOR(Handler, handle);
    // A null target also reaches registrations made without one, so the next tap must leave the
    // count at 1.
    control->removeTarget(nullptr, &handle, UIControlEvents::touchUpInside);
    test::tap(control);
    EXPECT_EQ(handler->calls, 1);
}
