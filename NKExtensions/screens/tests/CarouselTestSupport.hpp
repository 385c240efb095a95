// What the carousel tests share: a page cell that counts its display hooks and shows its text,
// a horizontal flow layout, and a fixture whose window (375 × 667, the screen's size) shows the
// carousel under test.
#pragma once

#include <memory>
#include <string>

#include "NKExtensions/screens/NKCollectionViewCell.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace carousel_test {

constexpr pf::CGFloat kScreenWidth = 375;
constexpr pf::CGFloat kScreenHeight = 667;
// The page width with the default padding of 20.
constexpr pf::CGFloat kPage = 335;

class PageCell : public NKCollectionViewCell {
public:
    PageCell() {
        auto label = std::make_shared<pf::UILabel>(pf::Rect{0, 0, 100, 20});
        contentView()->addSubview(label);
        setNkTitleLabel(label);
    }
    void show(const std::string& text) { nkTitleLabel()->setText(text); }
    std::string text() const { return nkTitleLabel()->text().value_or(""); }

    int willDisplayCount = 0;
    int didDisappearCount = 0;
    void cellWillDisplay() override { ++willDisplayCount; }
    void cellDidDisappear() override { ++didDisappearCount; }
};

inline std::shared_ptr<pf::UICollectionViewFlowLayout> horizontalLayout() {
    auto layout = std::make_shared<pf::UICollectionViewFlowLayout>();
    layout->scrollDirection = pf::UICollectionViewScrollDirection::horizontal;
    return layout;
}

class CarouselTest : public pf::test::VirtualClockTest {
protected:
    CarouselTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIScreen::main().setBounds(pf::Rect{0, 0, kScreenWidth, kScreenHeight});
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
    }

    // The controller becomes the window's root: its view loads, is laid out and appears.
    void show(const std::shared_ptr<pf::UIViewController>& controller) {
        window->setRootViewController(controller);
        controller->view()->layoutIfNeeded();
    }
    // Another screen takes the window: the shown one disappears.
    void showSomethingElse() { window->setRootViewController(std::make_shared<pf::UIViewController>()); }

    std::shared_ptr<pf::UIWindow> window =
        std::make_shared<pf::UIWindow>(pf::Rect{0, 0, kScreenWidth, kScreenHeight});
};

}  // namespace carousel_test
