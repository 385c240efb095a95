// The conversation screen's drawer as the pickers' tests need it: a drawer container in the key
// window over a plain screen, the chat theme installed, and the answers and announced input
// heights recorded. place() installs an input as the drawer's content, moves the drawer to
// partially revealed and hands the input its answer closure, as the conversation screen does.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/inputcontract/InputNotificationNames.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace ov::test {

struct DrawerAnswer {
    std::vector<std::string> titles;
    std::size_t contextCount = 0;
    bool withSendingOption = false;
};

inline std::vector<std::shared_ptr<OVSimpleObject>> choices(const std::vector<std::string>& titles) {
    std::vector<std::shared_ptr<OVSimpleObject>> items;
    for (const auto& title : titles) {
        items.push_back(std::make_shared<OVSimpleObject>("id-" + title, title));
    }
    return items;
}

class DrawerPickerTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<OVAppearance> theme = installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<OVDrawerContainerController> drawer =
        std::make_shared<OVDrawerContainerController>(std::make_shared<pf::UIViewController>(), nullptr);
    std::vector<DrawerAnswer> answers;
    std::vector<pf::CGFloat> heights;
    // The sender of each height announcement.
    std::vector<const void*> heightSenders;
    pf::ObservationToken heightToken;

    DrawerPickerTest() {
        theme->inputAppearance->searchIcon = imageOfSize(16, 16);
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(drawer);
        window->layoutIfNeeded();
        heightToken = pf::NotificationCenter::defaultCenter()->addObserver(
            {}, NotificationKeyboardInputSizeChanged, [this](const pf::Notification& n) {
                heights.push_back(pf::asCGFloat(n.object));
                heightSenders.push_back(n.sender);
            });
    }

    template <class Input>
    void place(const std::shared_ptr<Input>& input, pf::CGFloat bottomSafeArea = 0) {
        drawer->setBottomSafeArea(bottomSafeArea);
        drawer->setDrawerContentViewController(input, false);
        window->layoutIfNeeded();
        drawer->setDrawerPosition(OVDrawerPosition::partiallyRevealed, false);
        input->setSendClosure([this](const OVMessageContent& content,
                                     const std::vector<OVContextObject>& context,
                                     const std::shared_ptr<OVMessageSendingOption>& option) {
            DrawerAnswer answer{{}, context.size(), option != nullptr};
            if (const auto* multiple = content.as<OVMessageContent::MultipleObject>()) {
                for (const auto& item : multiple->objects) {
                    answer.titles.push_back(item->title.value_or("<none>"));
                }
            } else {
                answer.titles.push_back("<not a multiple-object answer>");
            }
            answers.push_back(answer);
        });
        window->layoutIfNeeded();
    }

    // Drags the drawer by `dy` points (negative: up) from near its top edge, then lets go.
    void dragDrawer(pf::CGFloat dy) {
        pf::test::drag(drawer->drawerView(), pf::Point{300, 2}, pf::Point{0, dy}, 5);
        window->layoutIfNeeded();
    }
};

}  // namespace ov::test
