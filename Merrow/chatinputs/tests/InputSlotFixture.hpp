// A stand-in for the conversation screen's input area in the input tests: a root screen in the
// key window with the input slot along its bottom (held there by a keyboard-following
// constraint of constant 0, its height following what it holds) and the slot's container
// pinned to the slot's edges. place() puts an input in the slot as the conversation screen
// does; the answers and the announced heights are recorded.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <vector>

#include "Merrow/chatinputs/OVInputKeyboardType.hpp"
#include "Merrow/chatinputs/OVKeyboard2LayoutConstraint.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace ov::test {

struct Answer {
    OVMessageContent content;
    std::size_t contextCount = 0;
    bool withSendingOption = false;
};

class InputSlotTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<OVAppearance> theme = installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
    std::shared_ptr<OVPlaceHolderInputView> slot = pf::UIView::make<OVPlaceHolderInputView>();
    std::shared_ptr<OVKeyboard2LayoutConstraint> bottom;
    std::shared_ptr<OVInputKeyboardType> currentKeyboard;
    std::vector<Answer> answers;
    std::vector<pf::CGFloat> heights;
    // The sender of each height announcement.
    std::vector<const void*> heightSenders;
    pf::ObservationToken heightToken;

    InputSlotTest() {
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        auto root = screen->view();
        slot->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(slot);
        slot->container = pf::UIView::make();
        slot->container->setTranslatesAutoresizingMaskIntoConstraints(false);
        slot->addSubview(slot->container);
        slot->addConstraints({slot->container->topAnchor().constraint(slot->topAnchor()),
                              slot->bottomAnchor().constraint(slot->container->bottomAnchor()),
                              slot->container->leadingAnchor().constraint(slot->leadingAnchor()),
                              slot->trailingAnchor().constraint(slot->container->trailingAnchor())});
        bottom = std::make_shared<OVKeyboard2LayoutConstraint>(root, pf::NSLayoutAttribute::bottom,
                                                               pf::NSLayoutRelation::equal, slot,
                                                               pf::NSLayoutAttribute::bottom, 1, 0);
        root->addConstraints({slot->leadingAnchor().constraint(root->leadingAnchor()),
                              root->trailingAnchor().constraint(slot->trailingAnchor())});
        root->addConstraint(bottom);
        bottom->awakeFromNib();
        window->layoutIfNeeded();
        heightToken = pf::NotificationCenter::defaultCenter()->addObserver(
            {}, NotificationKeyboardInputSizeChanged, [this](const pf::Notification& n) {
                heights.push_back(pf::asCGFloat(n.object));
                heightSenders.push_back(n.sender);
            });
    }

    // The answer closure of the slot: touches on the slot end, the answer is kept.
    OVInputSendClosure answerClosure() {
        return [this](const OVMessageContent& content, const std::vector<OVContextObject>& context,
                      const std::shared_ptr<OVMessageSendingOption>& option) {
            slot->setUserInteractionEnabled(false);
            answers.push_back(Answer{content, context.size(), option != nullptr});
        };
    }

    // The conversation screen's slot logic for a new question's input (none: a question
    // without input).
    void place(const std::shared_ptr<OVInputType>& input) {
        if (currentKeyboard) {
            currentKeyboard->hide();
        }
        if (input && ov::supportFixeSize(input->layoutMode())) {
            slot->setAlpha(1);
            currentKeyboard = std::dynamic_pointer_cast<OVInputKeyboardType>(input);
            if (currentKeyboard) {
                currentKeyboard->setInputView(slot);
                currentKeyboard->show(screen, answerClosure());
            }
            slot->setUserInteractionEnabled(true);
        } else {
            slot->setAlpha(0);
            currentKeyboard = nullptr;
        }
    }

    // Places the input and lets its slide in and the height announcement run.
    void placeAndSettle(const std::shared_ptr<OVInputType>& input) {
        place(input);
        clock.advance(1);
        window->layoutIfNeeded();
    }
};

}  // namespace ov::test
