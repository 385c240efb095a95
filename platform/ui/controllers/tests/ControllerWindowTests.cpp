#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIToolbar.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace pf::test {
namespace {

class Counter : public NSObject {
public:
    int taps = 0;
    void tapped() { ++taps; }
};

std::shared_ptr<UIBarButtonItem> titledItem(const std::string& title,
                                            const std::shared_ptr<Counter>& counter) {
    return std::make_shared<UIBarButtonItem>(title, UIBarButtonItemStyle::plain, counter,
                                             PF_SELECTOR(Counter, tapped));
}

std::shared_ptr<UIBarButtonItem> space(UIBarButtonSystemItem kind, CGFloat width = 0) {
    auto item = std::make_shared<UIBarButtonItem>(kind, nullptr, std::nullopt);
    item->width = width;
    return item;
}

struct DismissCounter : UIPopoverPresentationControllerDelegate {
    int dismissals = 0;
    std::optional<UIModalPresentationStyle> adaptivePresentationStyle(
        UIPopoverPresentationController&) override {
        return UIModalPresentationStyle::none;
    }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) override {
        ++dismissals;
    }
};

// A screen with something open on top of it (a drawer, say) that Escape closes, one layer
// per press, naming itself in the log.
class LayeredController : public LoggingController {
public:
    using LoggingController::LoggingController;
    int openLayers = 1;
    bool userPressEscape() override {
        if (openLayers > 0) {
            --openLayers;
            note("closed a layer");
            return true;
        }
        return UIViewController::userPressEscape();
    }
};

// Counts the Returns a field takes.
struct ReturnCounter : UITextFieldDelegate {
    int returns = 0;
    std::optional<bool> textFieldShouldReturn(UITextField&) override {
        ++returns;
        return true;
    }
};

// An alert's texts, its buttons (each of the default style) and whether it has a text field.
struct AlertCase {
    const char* what;
    std::optional<std::string> title;
    std::optional<std::string> message;
    std::vector<std::string> actions;
    bool field;
};

class ControllerWindowTest : public ControllerTest {
protected:
    // The alert of `c`, each button running `handler`, presented by `root` and laid out.
    std::shared_ptr<UIAlertController> presentAlert(UIViewController& root, const AlertCase& c,
                                                    const UIAlertAction::Handler& handler) {
        auto alert = std::make_shared<UIAlertController>(c.title, c.message, UIAlertControllerStyle::alert);
        for (const auto& title : c.actions) {
            alert->addAction(std::make_shared<UIAlertAction>(title, UIAlertActionStyle::default_, handler));
        }
        if (c.field) {
            alert->addTextField();
        }
        root.present(alert, false);
        clock.runAll();
        window->layoutIfNeeded();
        return alert;
    }
    Point centreInWindow(const UIView& view) {
        const Rect b = view.bounds();
        return view.convert(Point{b.midX(), b.midY()}, nullptr);
    }
    // A 200 × 100 controller presented by `presenter` as a popover at `source`, which
    // `delegate` keeps a popover.
    std::shared_ptr<UIViewController> presentPopover(UIViewController& presenter,
                                                     const std::shared_ptr<UIView>& source,
                                                     const std::shared_ptr<DismissCounter>& delegate,
                                                     bool animated) {
        auto menu = controller("menu");
        menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
        menu->preferredContentSize = Size{200, 100};
        menu->popoverPresentationController()->setDelegate(delegate);
        menu->popoverPresentationController()->setSourceView(source);
        menu->popoverPresentationController()->sourceRect = source->bounds();
        presenter.present(menu, animated);
        clock.runAll();
        return menu;
    }
    std::shared_ptr<UINavigationController> showNavigation() {
        auto navigation = std::make_shared<UINavigationController>(controller("first"));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return navigation;
    }
};

}  // namespace

TEST_F(ControllerWindowTest, theToolbarShowsTheTopControllersItemsAndTheyTakeTapsAtTheWindow) {
    auto navigation = showNavigation();
    navigation->setToolbarHidden(false);
    auto share = std::make_shared<Counter>();
    auto done = std::make_shared<Counter>();
    auto first = navigation->topViewController();
    first->setToolbarItems({titledItem("Share", share), space(UIBarButtonSystemItem::flexibleSpace),
                            space(UIBarButtonSystemItem::fixedSpace, 30), titledItem("Done", done)});
    window->layoutIfNeeded();

    auto toolbar = navigation->toolbar();
    ASSERT_EQ(toolbar->superview(), navigation->view());
    EXPECT_EQ(toolbar->frame().maxY(), window->bounds().height());
    const auto& views = toolbar->itemViews();
    ASSERT_EQ(views.size(), 4u);
    EXPECT_EQ(views[1], nullptr);
    EXPECT_EQ(views[2], nullptr);
    // The first item at the leading edge; the flexible space pushes the last to the trailing
    // edge, the fixed space keeping its width before it.
    EXPECT_EQ(views[0]->frame().minX(), 8);
    EXPECT_EQ(views[3]->frame().maxX(), toolbar->bounds().width() - 8);

    tapAt(*window, centreInWindow(*views[3]));
    tapAt(*window, centreInWindow(*views[3]));
    tapAt(*window, centreInWindow(*views[0]));
    EXPECT_EQ(done->taps, 2);
    EXPECT_EQ(share->taps, 1);

    // A pushed controller brings its own items; a disabled one takes no tap.
    auto second = controller("second");
    auto other = std::make_shared<Counter>();
    auto disabled = titledItem("Later", other);
    disabled->setEnabled(false);
    second->setToolbarItems({disabled});
    navigation->pushViewController(second, false);
    window->layoutIfNeeded();
    ASSERT_EQ(toolbar->itemViews().size(), 1u);
    tapAt(*window, centreInWindow(*toolbar->itemViews()[0]));
    EXPECT_EQ(other->taps, 0);
    // Enabled later, without a layout pass: the toolbar reads its items again when touched.
    disabled->setEnabled(true);
    tapAt(*window, centreInWindow(*toolbar->itemViews()[0]));
    EXPECT_EQ(other->taps, 1);

    // Items set while on top show at once; popping brings the first controller's back.
    second->setToolbarItems({titledItem("Again", other)});
    EXPECT_EQ(toolbar->items(), second->toolbarItems());
    navigation->popViewController(false);
    EXPECT_EQ(toolbar->items(), first->toolbarItems());
}

TEST_F(ControllerWindowTest, anActionSheetSitsAtTheBottomWithItsCancelActionApart) {
    auto root = controller("root");
    window->setRootViewController(root);
    std::vector<std::string> handled;
    auto record = [&](UIAlertAction& a) { handled.push_back(*a.title()); };
    // Each action tapped at the window runs its handler and closes the sheet.
    for (const std::string tapped : {"Share", "Delete", "Cancel"}) {
        SCOPED_TRACE(tapped);
        handled.clear();
        auto sheet = std::make_shared<UIAlertController>("Photo", "What should happen to it?",
                                                         UIAlertControllerStyle::actionSheet);
        sheet->addAction(std::make_shared<UIAlertAction>("Share", UIAlertActionStyle::default_, record));
        sheet->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel, record));
        sheet->addAction(std::make_shared<UIAlertAction>("Delete", UIAlertActionStyle::destructive, record));
        root->present(sheet, true);
        clock.runAll();
        window->layoutIfNeeded();

        const Rect window_ = window->bounds();
        auto panel = sheet->effectView();
        auto cancel = sheet->cancelView();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->frame().maxY(), window_.height() - UIAlertController::kSheetMargin);
        EXPECT_NEAR(panel->frame().maxY(), cancel->frame().minY() - UIAlertController::kSheetMargin, 1e-9);
        EXPECT_EQ(panel->frame().width(), window_.width() - 2 * UIAlertController::kSheetMargin);
        // The title and message on top, then Share and Delete in the order added, a hairline
        // above each; Cancel alone in its own panel.
        const auto& labels = sheet->actionLabels();
        ASSERT_EQ(labels.size(), 3u);
        EXPECT_TRUE(labels[1]->isDescendant(cancel.get()));
        EXPECT_FALSE(labels[0]->isDescendant(cancel.get()));
        EXPECT_LT(sheet->messageLabel()->frame().maxY(), labels[0]->frame().minY());
        EXPECT_NEAR(labels[2]->frame().minY(), labels[0]->frame().maxY(), 1e-9);
        EXPECT_EQ(labels[0]->frame().height(), UIAlertController::kSheetRowHeight);
        std::vector<CGFloat> lines;
        for (const auto& line : sheet->separators()) {
            if (!line->isHidden()) {
                lines.push_back(line->frame().midY());
            }
        }
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_NEAR(lines[0], labels[0]->frame().minY(), 1e-9);
        EXPECT_NEAR(lines[1], labels[2]->frame().minY(), 1e-9);
        EXPECT_NEAR(panel->frame().height(), labels[2]->frame().maxY(), 1e-9);

        const std::size_t index = tapped == "Share" ? 0 : tapped == "Cancel" ? 1 : 2;
        tapAt(*window, centreInWindow(*labels[index]));
        EXPECT_EQ(handled, (std::vector<std::string>{tapped}));
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_EQ(sheet->view()->superview(), nullptr);
    }
}

TEST_F(ControllerWindowTest, anActionSheetWithoutTitleOrCancelHasOnlyItsRows) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto sheet =
        std::make_shared<UIAlertController>(std::nullopt, std::nullopt, UIAlertControllerStyle::actionSheet);
    sheet->addAction(std::make_shared<UIAlertAction>("One", UIAlertActionStyle::default_));
    sheet->addAction(std::make_shared<UIAlertAction>("Two", UIAlertActionStyle::default_));
    root->present(sheet, false);
    clock.runAll();
    window->layoutIfNeeded();
    EXPECT_EQ(sheet->cancelView(), nullptr);
    EXPECT_EQ(sheet->effectView()->frame(),
              (Rect{8, window->bounds().height() - 8 - 2 * UIAlertController::kSheetRowHeight,
                    window->bounds().width() - 16, 2 * UIAlertController::kSheetRowHeight}));
    // One hairline, between the rows.
    std::size_t lines = 0;
    for (const auto& line : sheet->separators()) {
        lines += line->isHidden() ? 0 : 1;
    }
    EXPECT_EQ(lines, 1u);
}

TEST_F(ControllerWindowTest, anAlertDrawsAHairlineAboveEachOfItsActions) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto alert =
        std::make_shared<UIAlertController>("Sure?", "It cannot be undone.", UIAlertControllerStyle::alert);
    for (const char* title : {"Keep", "Delete", "Cancel"}) {
        alert->addAction(std::make_shared<UIAlertAction>(title, UIAlertActionStyle::default_));
    }
    root->present(alert, false);
    clock.runAll();
    window->layoutIfNeeded();
    auto content = alert->effectView()->contentView();
    std::vector<std::shared_ptr<UIView>> lines;
    for (const auto& line : alert->separators()) {
        if (!line->isHidden()) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 3u);
    // Each hairline spans the panel along the top edge of its action's row, the first one
    // under the message.
    auto message = alert->messageLabel();
    EXPECT_GT(lines[0]->frame().minY(), message->convert(message->bounds(), content.get()).maxY());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Rect row = alert->actionLabels()[i]->convert(alert->actionLabels()[i]->bounds(), content.get());
        const Rect line = lines[i]->convert(lines[i]->bounds(), content.get());
        EXPECT_EQ(line.width(), content->bounds().width());
        EXPECT_NEAR(line.midY(), row.minY(), 1e-9);
    }
}

// An alert's panel is as tall as what it shows, with a title or without: from the top, the
// title and message, each at its full height, in the text area, the fields, then a row per
// action across the panel, the last at the bottom. It is centred in the window; a message
// longer than the window gives up height, scrolling in its text area, so that the panel stays
// inside and the actions show.
TEST_F(ControllerWindowTest, anAlertsPanelFitsItsTextsAndActions) {
    std::string longMessage;
    for (int i = 0; i < 60; ++i) {
        longMessage += "The bot could not be downloaded. ";
    }
    const AlertCase cases[] = {
        {"a title and a message", "Sure?", "It cannot be undone.", {"OK"}, false},
        {"no title", std::nullopt, "This bot uuid \"nope-123\" is not registered.", {"OK"}, false},
        {"no title, two actions",
         std::nullopt,
         "The bot could not be downloaded. Check your connection and try again.",
         {"Retry", "Abort"},
         false},
        {"a title only, three actions", "Saved", std::nullopt, {"Open", "Share", "Close"}, false},
        {"a text field", "Download a new bot", "Please enter its UUID.", {"OK", "Cancel"}, true},
        {"a message longer than the window", std::nullopt, longMessage, {"OK"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = controller("root");
        window->setRootViewController(root);
        int taps = 0;
        auto alert = presentAlert(*root, c, [&](UIAlertAction&) { ++taps; });

        const Rect shown = window->bounds();
        auto panel = alert->effectView();
        const Rect frame = panel->convert(panel->bounds(), nullptr);
        EXPECT_EQ(frame.width(), UIAlertController::kAlertWidth);
        EXPECT_NEAR(frame.midX(), shown.midX(), 1e-9);
        EXPECT_GE(frame.minY(), shown.minY());
        EXPECT_LE(frame.maxY(), shown.maxY());
        const bool fits = c.message != longMessage;
        if (fits) {
            EXPECT_NEAR(frame.midY(), shown.midY(), 1e-9);
        }

        // The title and message, each at its full height, one under the other in the text
        // area, which shows them all when they fit.
        auto content = panel->contentView();
        auto area = alert->textArea();
        const CGFloat textWidth = UIAlertController::kAlertWidth - 2 * UIAlertController::kAlertPadding;
        CGFloat top = 0;
        for (const auto& label : {alert->titleLabel(), alert->messageLabel()}) {
            if (label->isHidden()) {
                continue;
            }
            EXPECT_EQ(label->superview(), area);
            EXPECT_NEAR(label->frame().minY(), top, 0.01);
            EXPECT_NEAR(label->frame().height(), label->sizeThatFits(Size{textWidth, 10000}).height, 0.01);
            top = label->frame().maxY() + UIAlertController::kAlertSpacing;
        }
        const Rect texts = area->frame();
        EXPECT_EQ(texts.minY(), UIAlertController::kAlertPadding);
        EXPECT_NEAR(area->contentSize().height, top - UIAlertController::kAlertSpacing, 0.01);
        if (fits) {
            EXPECT_NEAR(texts.height(), area->contentSize().height, 0.01);
        } else {
            EXPECT_LT(texts.height(), area->contentSize().height);
        }

        // The fields under the texts, then the rows.
        top = texts.maxY() + UIAlertController::kAlertSpacing;
        for (const auto& field : alert->textFields()) {
            EXPECT_NEAR(field->frame().minY(), top, 0.01);
            top = field->frame().maxY() + UIAlertController::kAlertSpacing;
        }
        top += UIAlertController::kAlertPadding - UIAlertController::kAlertSpacing;
        for (const auto& row : alert->actionLabels()) {
            EXPECT_EQ(row->superview(), alert->actionArea());
            EXPECT_EQ(alert->actionArea()->superview(), content);
            const Rect placed = row->convert(row->bounds(), content.get());
            EXPECT_NEAR(placed.minY(), top, 0.01);
            EXPECT_EQ(placed.width(), UIAlertController::kAlertWidth);
            EXPECT_EQ(placed.height(), UIAlertController::kAlertRowHeight);
            top = placed.maxY();
        }
        EXPECT_NEAR(frame.height(), top, 0.01);

        // The action at the bottom takes a tap at the window and closes the alert.
        tapAt(*window, centreInWindow(*alert->actionLabels().back()));
        EXPECT_EQ(taps, 1);
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
}

// Whatever the alert holds, its action rows lie one under the other from the hairline above
// the first to the panel's bottom; a tap anywhere on a row, just under its hairline, in its
// lowest points or at its ends, runs that action and closes the alert.
TEST_F(ControllerWindowTest, anAlertsActionAnswersATapAnywhereOnItsRow) {
    const AlertCase cases[] = {
        {"an error with one button",
         std::nullopt,
         "This bot uuid \"nope-123\" is not registered.",
         {"OK"},
         false},
        {"two buttons", std::nullopt, "The bot could not be downloaded.", {"Retry", "Abort"}, false},
        {"three buttons under a title only", "Saved", std::nullopt, {"Open", "Share", "Close"}, false},
        {"a text field and two buttons",
         "Download a new bot",
         "Please enter its UUID.",
         {"OK", "Cancel"},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = controller("root");
        window->setRootViewController(root);
        for (std::size_t action = 0; action < c.actions.size(); ++action) {
            SCOPED_TRACE(c.actions[action]);
            for (int spot = 0; spot < 4; ++spot) {
                SCOPED_TRACE(spot);
                std::vector<std::string> handled;
                auto alert = presentAlert(*root, c, [&](UIAlertAction& a) { handled.push_back(*a.title()); });

                // The drawn row: from its hairline down to the next one, or to the panel's
                // bottom for the last.
                auto panel = alert->effectView();
                std::vector<CGFloat> lines;
                for (const auto& line : alert->separators()) {
                    if (!line->isHidden()) {
                        lines.push_back(line->convert(line->bounds(), nullptr).maxY());
                    }
                }
                ASSERT_EQ(lines.size(), c.actions.size());
                const Rect box = panel->convert(panel->bounds(), nullptr);
                const CGFloat rowTop = lines[action];
                const CGFloat rowBottom = action + 1 < lines.size() ? lines[action + 1] - 1 : box.maxY();
                const Point spots[] = {{box.midX(), rowTop + 0.5},
                                       {box.midX(), rowBottom - 0.5},
                                       {box.minX() + 2, rowBottom - 1},
                                       {box.maxX() - 2, rowTop + 1}};
                tapAt(*window, spots[spot]);
                EXPECT_EQ(handled, (std::vector<std::string>{c.actions[action]}));
                clock.runAll();
                EXPECT_EQ(root->presentedViewController(), nullptr);
                if (root->presentedViewController()) {
                    root->dismiss(false);
                    clock.runAll();
                }
            }
        }
    }
}

// A message far taller than the window (an error naming a 1,500-character uuid) scrolls in
// the text area above the actions: nothing of it is drawn over them, the wheel at the window
// brings its end into view, and the button still answers on its lowest points.
TEST_F(ControllerWindowTest, aMessageTooLongForTheWindowScrollsAboveTheActions) {
    auto root = controller("root");
    window->setRootViewController(root);
    const std::string uuid(1500, 'a');
    const std::string message = "This bot uuid \"" + uuid + "\" is not registered.";
    auto alert = std::make_shared<UIAlertController>(std::nullopt, message, UIAlertControllerStyle::alert);
    int taps = 0;
    alert->addAction(
        std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::cancel, [&](UIAlertAction&) { ++taps; }));
    root->present(alert, false);
    clock.runAll();
    window->layoutIfNeeded();

    auto panel = alert->effectView();
    auto area = alert->textArea();
    auto label = alert->messageLabel();
    const Rect box = panel->convert(panel->bounds(), nullptr);
    EXPECT_GE(box.minY(), window->bounds().minY());
    EXPECT_LE(box.maxY(), window->bounds().maxY());
    // The whole message is laid out within the alert's width, and the area that shows it
    // ends above the hairline of the button and clips what is below.
    const CGFloat textWidth = UIAlertController::kAlertWidth - 2 * UIAlertController::kAlertPadding;
    EXPECT_LE(label->sizeThatFits(Size{textWidth, 100000}).width, textWidth);
    EXPECT_EQ(label->frame().height(), label->sizeThatFits(Size{textWidth, 100000}).height);
    EXPECT_TRUE(area->clipsToBounds());
    const Rect shownText = area->convert(area->bounds(), nullptr);
    auto line = alert->separators().front();
    EXPECT_LE(shownText.maxY(), line->convert(line->bounds(), nullptr).minY());
    EXPECT_GT(shownText.height(), 0);

    // The wheel over the message scrolls it to its end, and no further.
    const Point over{shownText.midX(), shownText.midY()};
    const CGFloat hidden = label->frame().maxY() - area->bounds().height();
    ASSERT_GT(hidden, 0);
    EXPECT_EQ(area->contentOffset().y, 0);
    for (int notch = 0; notch < 1000 && scrollWheel(*window, over, {0, 40}); ++notch) {
    }
    EXPECT_NEAR(area->contentOffset().y, hidden, 0.01);
    EXPECT_NEAR(label->convert(Point{0, label->bounds().maxY()}, nullptr).y, shownText.maxY(), 0.01);

    // A layout pass keeps the place the reader scrolled to.
    area->setContentOffset(Point{0, 100});
    window->setNeedsLayout();
    alert->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(area->contentOffset().y, 100);

    tapAt(*window, {box.midX(), box.maxY() - 0.5});
    EXPECT_EQ(taps, 1);
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// In a window too short for an alert's fields and action rows, the message gives up its
// height first, then the rows do: they scroll inside the panel, which stays in the window, and
// each button, brought into view with the wheel or a drag at the window, answers a tap.
TEST_F(ControllerWindowTest, actionRowsTallerThanTheRoomScrollInsideThePanel) {
    const std::vector<std::string> buttons{"Download", "Open", "Share", "Cancel"};
    for (const bool byWheel : {true, false}) {
        SCOPED_TRACE(byWheel ? "wheel" : "drag");
        window = std::make_shared<UIWindow>(Rect{0, 0, 320, 240});
        window->makeKeyAndVisible();
        auto root = controller("root");
        window->setRootViewController(root);
        for (std::size_t button = 0; button < buttons.size(); ++button) {
            SCOPED_TRACE(buttons[button]);
            std::vector<std::string> handled;
            const AlertCase c{"fields and four buttons", "Download a new bot", "Please enter its UUID.",
                              buttons, true};
            auto alert = presentAlert(*root, c, [&](UIAlertAction& a) { handled.push_back(*a.title()); });
            alert->addTextField();
            window->layoutIfNeeded();

            auto panel = alert->effectView();
            auto rows = alert->actionArea();
            const Rect box = panel->convert(panel->bounds(), nullptr);
            EXPECT_GE(box.minY(), window->bounds().minY());
            EXPECT_LE(box.maxY(), window->bounds().maxY());
            EXPECT_EQ(alert->textArea()->frame().height(), 0) << "the message gave up its height first";
            const Rect shown = rows->convert(rows->bounds(), nullptr);
            EXPECT_GT(shown.height(), UIAlertController::kAlertRowHeight);
            EXPECT_LT(shown.height(), buttons.size() * UIAlertController::kAlertRowHeight);
            EXPECT_NEAR(shown.maxY(), box.maxY(), 0.01) << "the rows end at the panel's bottom";
            for (const auto& field : alert->textFields()) {
                const Rect placed = field->convert(field->bounds(), nullptr);
                EXPECT_LE(placed.maxY(), shown.minY());
            }

            // Scroll until the whole row shows, by a notch of the wheel or a short drag.
            auto label = alert->actionLabels()[button];
            const auto rowInWindow = [&] { return label->convert(label->bounds(), nullptr); };
            for (int step = 0; step < 50 && rowInWindow().maxY() > shown.maxY() + 0.01; ++step) {
                if (byWheel) {
                    scrollWheel(*window, {shown.midX(), shown.midY()}, {0, 10});
                } else {
                    dragThrough(*window, {{shown.midX(), shown.maxY() - 2},
                                          {shown.midX(), shown.maxY() - 8},
                                          {shown.midX(), shown.maxY() - 14},
                                          {shown.midX(), shown.maxY() - 20}});
                    clock.runAll();
                }
            }
            const Rect row = rowInWindow();
            EXPECT_GE(row.minY(), shown.minY() - 0.01);
            EXPECT_LE(row.maxY(), shown.maxY() + 0.01);
            tapAt(*window, {row.midX(), row.midY()});
            EXPECT_EQ(handled, (std::vector<std::string>{buttons[button]}));
            clock.runAll();
            EXPECT_EQ(root->presentedViewController(), nullptr);
            if (root->presentedViewController()) {
                root->dismiss(false);
                clock.runAll();
            }
        }
    }
}

TEST_F(ControllerWindowTest, aPopoverPointsAtItsAnchorWithAnArrow) {
    struct Case {
        const char* what;
        Rect source;
        bool pointsUp;
    };
    const Case cases[] = {
        {"room below the anchor", {100, 200, 40, 20}, true},
        {"no room below: above the anchor", {60, 500, 40, 20}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = controller("root");
        window->setRootViewController(root);
        auto source = UIView::make(c.source);
        root->view()->addSubview(source);
        auto delegate = std::make_shared<DismissCounter>();
        auto menu = presentPopover(*root, source, delegate, false);

        const Rect popover = menu->view()->frame();
        const CGFloat gap = UIPopoverPresentationController::kArrowHeight;
        EXPECT_EQ(c.pointsUp ? popover.minY() - c.source.maxY() : c.source.minY() - popover.maxY(), gap);
        // The outline behind the popover carries the arrow: its tip on the anchor's edge,
        // below the anchor's middle.
        const auto& shown = window->subviews();
        auto outline = shown[shown.size() - 2];
        ASSERT_EQ(outline->layer()->sublayers().size(), 1u);
        auto arrow = std::dynamic_pointer_cast<CAShapeLayer>(outline->layer()->sublayers()[0]);
        ASSERT_TRUE(arrow && arrow->path());
        const auto& segments = arrow->path()->segments();
        ASSERT_EQ(segments.size(), 3u);
        const Point tip = outline->convert(segments[1].to, nullptr);
        EXPECT_EQ(tip, (Point{c.source.midX(), c.pointsUp ? c.source.maxY() : c.source.minY()}));
        const Point base = outline->convert(segments[0].to, nullptr);
        EXPECT_EQ(base.y, c.pointsUp ? popover.minY() : popover.maxY());
        root->dismiss(false);
        clock.runAll();
    }
}

// However close its anchor sits to an edge, and whatever its size, a popover stays inside the
// window with a margin, above a keyboard that shows, its arrow still at the anchor.
TEST_F(ControllerWindowTest, aPopoverStaysInsideTheWindowAndAboveTheKeyboard) {
    UIScreen::main().setBounds(window->bounds());
    const Rect bounds = window->bounds();
    const CGFloat margin = UIPopoverPresentationController::kEdgeMargin;
    struct Case {
        const char* what;
        Rect source;
        Size size;
        bool keyboard;
        bool pointsUp;
    };
    const Case cases[] = {
        {"a badge at the right edge", {bounds.width() - 24, 280, 20, 20}, {300, 200}, false, true},
        {"a badge at the left edge", {4, 280, 20, 20}, {300, 200}, false, true},
        {"in the bottom right corner",
         {bounds.width() - 30, bounds.height() - 40, 20, 20},
         {300, 200},
         false,
         false},
        {"wider than the window", {150, 100, 20, 20}, {900, 120}, false, true},
        {"above a keyboard", {bounds.width() - 30, 260, 20, 20}, {300, 200}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = controller("root");
        window->setRootViewController(root);
        auto source = UIView::make(c.source);
        root->view()->addSubview(source);
        auto field = UIView::make<UITextField>(Rect{10, 10, 100, 30});
        root->view()->addSubview(field);
        window->setHasPhysicalKeyboard(true);
        if (c.keyboard) {
            field->setInputView(UIView::make(Rect{0, 0, bounds.width(), 216}));
            ASSERT_TRUE(field->becomeFirstResponder());
        }
        auto menu = controller("menu");
        menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
        menu->preferredContentSize = c.size;
        auto delegate = std::make_shared<DismissCounter>();
        menu->popoverPresentationController()->setDelegate(delegate);
        menu->popoverPresentationController()->setSourceView(source);
        menu->popoverPresentationController()->sourceRect = source->bounds();
        root->present(menu, false);
        clock.runAll();

        const Rect bottom = c.keyboard ? window->keyboardPanel()->frame() : Rect{0, bounds.maxY(), 0, 0};
        const Rect popover = menu->view()->frame();
        EXPECT_GE(popover.minX(), margin);
        EXPECT_LE(popover.maxX(), bounds.maxX() - margin);
        EXPECT_GE(popover.minY(), margin);
        EXPECT_LE(popover.maxY(), bottom.minY() - margin);
        const CGFloat gap = UIPopoverPresentationController::kArrowHeight;
        EXPECT_EQ(c.pointsUp ? popover.minY() - c.source.maxY() : c.source.minY() - popover.maxY(), gap);
        // The outline that carries the arrow lies just behind the popover.
        const auto& shown = window->subviews();
        const auto at = std::find(shown.begin(), shown.end(), menu->view());
        ASSERT_TRUE(at != shown.end() && at != shown.begin());
        const auto outline = *(at - 1);
        ASSERT_EQ(outline->layer()->sublayers().size(), 1u);
        auto arrow = std::dynamic_pointer_cast<CAShapeLayer>(outline->layer()->sublayers()[0]);
        ASSERT_TRUE(arrow && arrow->path());
        const Point tip = outline->convert(arrow->path()->segments()[1].to, nullptr);
        EXPECT_EQ(tip.y, c.pointsUp ? c.source.maxY() : c.source.minY());
        // The tip stays over the popover, as near the anchor's middle as the arrow's base allows.
        const CGFloat reach = UIPopoverPresentationController::kArrowWidth / 2 + 2;
        EXPECT_EQ(tip.x, std::clamp(c.source.midX(), popover.minX() + reach, popover.maxX() - reach));
        root->dismiss(false);
        clock.runAll();
        field->resignFirstResponder();
    }
}

// The application-wide tints apply to what is made after they are set: bar items and the
// back button take their bar's tint, never the buttons' default, so a bar made earlier keeps
// its colour on every screen pushed later; a bar made afterwards takes the bars' default.
TEST_F(ControllerWindowTest, barItemsKeepTheirBarsTintWhenTheDefaultTintsChangeLater) {
    auto navigation = showNavigation();
    const UIColor systemTint = navigation->navigationBar()->tintColor();
    auto& registry = AppearanceRegistry::shared();
    registry.setTintColor(AppearanceViewKind::button, UIColor::red());
    registry.setTintColor(AppearanceViewKind::navigationBar, UIColor::red());

    auto counter = std::make_shared<Counter>();
    auto second = controller("second");
    second->navigationItem()->rightBarButtonItems = {titledItem("Edit", counter)};
    navigation->pushViewController(second, false);
    clock.runAll();
    window->layoutIfNeeded();
    auto bar = navigation->navigationBar();
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    EXPECT_EQ(bar->rightItemViews()[0]->tintColor(), systemTint);
    ASSERT_TRUE(bar->backButton());
    EXPECT_EQ(bar->backButton()->tintColor(), systemTint);

    // An item's own tint wins.
    auto tinted = titledItem("Share", counter);
    tinted->tintColor = UIColor::green();
    auto later = std::make_shared<UINavigationController>(controller("later"));
    later->topViewController()->navigationItem()->rightBarButtonItems = {titledItem("Done", counter), tinted};
    window->setRootViewController(later);
    window->layoutIfNeeded();
    const auto& laterItems = later->navigationBar()->rightItemViews();
    ASSERT_EQ(laterItems.size(), 2u);
    EXPECT_EQ(laterItems[0]->tintColor(), UIColor::red());
    EXPECT_EQ(laterItems[1]->tintColor(), UIColor::green());
}

TEST_F(ControllerWindowTest, theOnScreenKeyboardShowsAsAPanelWithTheAccessoryAndTakesTheTyping) {
    UIScreen::main().setBounds(window->bounds());
    window->setShowsKeyboardPanel(true);
    auto root = controller("root");
    window->setRootViewController(root);
    auto field = UIView::make<UITextField>(Rect{10, 100, 200, 30});
    root->view()->addSubview(field);
    auto done = std::make_shared<Counter>();
    auto accessory = UIView::make<UIToolbar>(Rect{0, 0, 300, 44});
    accessory->setItems({space(UIBarButtonSystemItem::flexibleSpace), titledItem("Done", done)});
    field->setInputAccessoryView(accessory);
    std::vector<std::pair<std::string, std::shared_ptr<UIView>>> heard;
    std::vector<Rect> frames;
    auto center = NotificationCenter::defaultCenter();
    std::vector<ObservationToken> tokens;
    for (const char* name :
         {kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification, kUIKeyboardWillHideNotification}) {
        tokens.push_back(center->addObserver({}, name, [&, this](const Notification& n) {
            heard.emplace_back(n.name, window->keyboardPanel());
            frames.push_back(std::any_cast<Rect>(n.userInfo.at(kUIKeyboardFrameEndUserInfoKey)));
        }));
    }

    EXPECT_EQ(window->keyboardPanel(), nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());
    auto panel = window->keyboardPanel();
    ASSERT_NE(panel, nullptr);
    // The screens hear of the keyboard's frame, which the panel then shows, in front of all.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].second, nullptr);
    EXPECT_EQ(heard[1].second, panel);
    const Rect expected{0, window->bounds().height() - 216 - 44, window->bounds().width(), 216 + 44};
    EXPECT_EQ(frames[0], expected);
    EXPECT_EQ(panel->frame(), expected);
    EXPECT_EQ(window->subviews().back(), panel);
    EXPECT_EQ(accessory->superview(), panel);
    EXPECT_EQ(accessory->frame(), (Rect{0, 0, expected.width(), 44}));

    // The accessory's items take taps and the text arrives at the field.
    window->layoutIfNeeded();
    tapAt(*window, centreInWindow(*accessory->itemViews()[1]));
    EXPECT_EQ(done->taps, 1);
    EXPECT_TRUE(typeText(*window, "hi"));
    EXPECT_EQ(field->text(), "hi");
    // A tap on the panel's keys reaches nothing under it.
    EXPECT_EQ(window->hitTest({100, expected.maxY() - 20}), panel);

    // What is presented later still shows behind the keyboard.
    auto sheet = controller("sheet");
    sheet->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    root->present(sheet, false);
    EXPECT_EQ(window->subviews().back(), panel);

    // The panel goes with the keyboard, letting the accessory go.
    field->resignFirstResponder();
    EXPECT_EQ(window->keyboardPanel(), nullptr);
    EXPECT_EQ(panel->superview(), nullptr);
    EXPECT_EQ(accessory->superview(), nullptr);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].second, panel) << "still shown while the screens hear the keyboard will hide";
}

// As on a tablet with a hardware keyboard: no system keys, so a plain field brings up no
// keyboard area; the accessory and a custom input view still show, and the screens hear of
// that frame.
TEST_F(ControllerWindowTest, aPhysicalKeyboardShowsOnlyTheInputViewAndTheAccessory) {
    UIScreen::main().setBounds(window->bounds());
    window->setHasPhysicalKeyboard(true);
    auto root = controller("root");
    window->setRootViewController(root);
    auto field = UIView::make<UITextField>(Rect{10, 100, 200, 30});
    root->view()->addSubview(field);
    std::vector<Rect> frames;
    auto token = NotificationCenter::defaultCenter()->addObserver(
        {}, kUIKeyboardWillShowNotification, [&](const Notification& n) {
            frames.push_back(std::any_cast<Rect>(n.userInfo.at(kUIKeyboardFrameEndUserInfoKey)));
        });
    const CGFloat bottom = window->bounds().height();
    const CGFloat width = window->bounds().width();

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(SystemKeyboard::shared().isVisible());
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (Rect{0, bottom, width, 0})) << "no keyboard area";
    EXPECT_EQ(SystemKeyboard::shared().frame(), frames[0]);
    EXPECT_TRUE(typeText(*window, "hi"));
    EXPECT_EQ(field->text(), "hi");
    field->resignFirstResponder();

    auto accessory = UIView::make(Rect{0, 0, 300, 44});
    auto picker = UIView::make(Rect{0, 0, 320, 180});
    field->setInputAccessoryView(accessory);
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (Rect{0, bottom - 44, width, 44}));
    ASSERT_NE(window->keyboardPanel(), nullptr);
    EXPECT_EQ(window->keyboardPanel()->frame(), frames[1]);
    EXPECT_EQ(accessory->superview(), window->keyboardPanel());

    field->setInputView(picker);
    field->reloadInputViews();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2], (Rect{0, bottom - 44 - 180, width, 44 + 180}));
    EXPECT_EQ(picker->superview(), window->keyboardPanel());
    EXPECT_EQ(picker->frame(), (Rect{0, 44, width, 180}));

    // Unplugged while the keyboard shows: the system keys come back, and the screens hear it.
    field->setInputView(nullptr);
    field->reloadInputViews();
    ASSERT_EQ(frames.size(), 4u);
    window->setHasPhysicalKeyboard(false);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[4], (Rect{0, bottom - 44 - 216, width, 44 + 216}));
    EXPECT_EQ(window->keyboardPanel(), nullptr);
    window->setHasPhysicalKeyboard(true);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[5], (Rect{0, bottom - 44, width, 44}));
}

TEST_F(ControllerWindowTest, withoutAPhysicalKeyboardTheKeyboardIsOnlyModelled) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto field = UIView::make<UITextField>(Rect{10, 100, 200, 30});
    root->view()->addSubview(field);
    const std::size_t before = window->subviews().size();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(SystemKeyboard::shared().isVisible());
    EXPECT_EQ(window->keyboardPanel(), nullptr);
    EXPECT_EQ(window->subviews().size(), before);
    // Turned on while the keyboard shows, the panel appears at once, and goes when turned off.
    window->setHasPhysicalKeyboard(true);
    ASSERT_NE(window->keyboardPanel(), nullptr);
    EXPECT_EQ(window->keyboardPanel()->frame(), SystemKeyboard::shared().frame());
    window->setHasPhysicalKeyboard(false);
    EXPECT_EQ(window->keyboardPanel(), nullptr);
    EXPECT_TRUE(SystemKeyboard::shared().isVisible());

    // A new input view of the keyboard's height takes the old one's place on the panel.
    window->setHasPhysicalKeyboard(true);
    auto first = UIView::make(Rect{0, 0, 320, 216});
    auto second = UIView::make(Rect{0, 0, 320, 216});
    field->setInputView(first);
    field->reloadInputViews();
    EXPECT_EQ(first->superview(), window->keyboardPanel());
    field->setInputView(second);
    field->reloadInputViews();
    EXPECT_EQ(first->superview(), nullptr);
    EXPECT_EQ(second->superview(), window->keyboardPanel());
}

TEST_F(ControllerWindowTest, theNavigationBarShowsItsItemsAndTheirButtonsTakeTaps) {
    auto navigation = showNavigation();
    auto second = controller("second");
    second->navigationItem()->title = "Second";
    auto counter = std::make_shared<Counter>();
    second->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        "Edit", UIBarButtonItemStyle::plain, counter, PF_SELECTOR(Counter, tapped)));
    navigation->viewControllers().front()->navigationItem()->title = "First";
    navigation->pushViewController(second, false);
    window->layoutIfNeeded();

    auto bar = navigation->navigationBar();
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "Second");
    EXPECT_EQ(bar->backButton()->title(UIControlState::normal), "‹ First");
    const Rect right = bar->rightItemViews()[0]->frame();
    EXPECT_EQ(right.maxX(), bar->bounds().width() - 8);

    tapAt(*window, centreInWindow(*bar->rightItemViews()[0]));
    EXPECT_EQ(counter->taps, 1);

    // The back button pops, and the bar then shows the first item without one.
    tapAt(*window, centreInWindow(*bar->backButton()));
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "First");
    EXPECT_TRUE(bar->rightItemViews().empty());
}

TEST_F(ControllerWindowTest, anItemThatHidesTheBackButtonShowsNone) {
    auto navigation = showNavigation();
    auto second = controller("second");
    second->navigationItem()->hidesBackButton = true;
    navigation->pushViewController(second, false);
    window->layoutIfNeeded();
    auto bar = navigation->navigationBar();
    EXPECT_EQ(bar->backButton(), nullptr);
    // Shown again once the item lets it, without a push.
    second->navigationItem()->hidesBackButton = false;
    tapAt(*window, {20, bar->frame().midY()});
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ControllerWindowTest, anItemAddedAfterLayoutIsThereWhenTheFingerComes) {
    auto navigation = showNavigation();
    auto counter = std::make_shared<Counter>();
    auto item =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::done, counter, PF_SELECTOR(Counter, tapped));
    navigation->topViewController()->navigationItem()->setRightBarButtonItem(item);
    // No layout pass: the bar reads its items again when touched.
    tapAt(*window, {window->bounds().width() - 30, navigation->navigationBar()->frame().midY()});
    EXPECT_EQ(counter->taps, 1);
}

TEST_F(ControllerWindowTest, anAlertActionTakesATapAtTheWindow) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto alert =
        std::make_shared<UIAlertController>("Delete?", "It cannot be undone.", UIAlertControllerStyle::alert);
    std::vector<std::string> handled;
    alert->addAction(std::make_shared<UIAlertAction>(
        "Cancel", UIAlertActionStyle::cancel, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    alert->addAction(std::make_shared<UIAlertAction>(
        "Delete", UIAlertActionStyle::destructive, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    root->present(alert, true);
    clock.runAll();
    window->layoutIfNeeded();
    ASSERT_EQ(alert->actionLabels().size(), 2u);
    tapAt(*window, centreInWindow(*alert->actionLabels()[1]));
    EXPECT_EQ(handled, (std::vector<std::string>{"Delete"}));
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControllerWindowTest, aTapOutsideAPopoverDismissesItAndOneInsideDoesNot) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto source = UIView::make(Rect{100, 200, 40, 20});
    root->view()->addSubview(source);
    auto under = UIView::make<UIButton>(Rect{0, 400, 320, 100});
    root->view()->addSubview(under);
    auto counter = std::make_shared<Counter>();
    under->addTarget(counter, PF_SELECTOR(Counter, tapped), UIControlEvents::touchUpInside);

    auto delegate = std::make_shared<DismissCounter>();
    auto menu = presentPopover(*root, source, delegate, true);

    // The popover is drawn with an outline just behind it.
    const auto& shown = window->subviews();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), menu->view());
    const std::size_t windowViews = shown.size();
    EXPECT_EQ(shown[windowViews - 2]->frame(), menu->view()->frame().insetBy(-1, -1));

    tapAt(*window, centreInWindow(*menu->view()));
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), menu);

    // The tap outside closes the popover and reaches nothing under it.
    tapAt(*window, {160, 450});
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(counter->taps, 0);
    EXPECT_EQ(window->subviews().size(), windowViews - 2);
    tapAt(*window, {160, 450});
    EXPECT_EQ(counter->taps, 1);
}

TEST_F(ControllerWindowTest, escapeGoesBackThenClosesWhatIsPresented) {
    auto navigation = showNavigation();
    navigation->pushViewController(controller("second"), false);
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(pressKey(*window, UIKey::escape));

    auto sheet = controller("sheet");
    navigation->present(sheet, false);
    clock.runAll();
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

// Escape at the window closes an alert through its cancel action, or through its only button
// when it has one; an alert that asks for a choice and has no cancel action stays.
TEST_F(ControllerWindowTest, escapeClosesAnAlertThroughItsCancelOrItsOnlyButton) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, UIAlertActionStyle>> actions;
        std::optional<std::string> runs;
    };
    const Case cases[] = {
        {"one default button", {{"OK", UIAlertActionStyle::default_}}, "OK"},
        {"one cancel button", {{"OK", UIAlertActionStyle::cancel}}, "OK"},
        {"a cancel button after another",
         {{"Retry", UIAlertActionStyle::default_}, {"Abort", UIAlertActionStyle::cancel}},
         "Abort"},
        {"a cancel button among three",
         {{"Keep", UIAlertActionStyle::default_},
          {"Not now", UIAlertActionStyle::cancel},
          {"Delete", UIAlertActionStyle::destructive}},
         "Not now"},
        {"two buttons, none cancels",
         {{"Keep", UIAlertActionStyle::default_}, {"Delete", UIAlertActionStyle::destructive}},
         std::nullopt},
    };
    auto navigation = showNavigation();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> handled;
        auto alert =
            std::make_shared<UIAlertController>("Sure?", std::nullopt, UIAlertControllerStyle::alert);
        for (const auto& [title, style] : c.actions) {
            alert->addAction(std::make_shared<UIAlertAction>(
                title, style, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
        }
        navigation->present(alert, true);
        clock.runAll();
        EXPECT_EQ(pressKey(*window, UIKey::escape), c.runs.has_value());
        clock.runAll();
        if (c.runs) {
            EXPECT_EQ(handled, (std::vector<std::string>{*c.runs}));
            EXPECT_EQ(navigation->presentedViewController(), nullptr);
        } else {
            EXPECT_TRUE(handled.empty());
            EXPECT_EQ(navigation->presentedViewController(), alert);
            navigation->dismiss(false);
            clock.runAll();
        }
    }
}

// An alert asked for while another alert is on top waits for it, in the order asked, and comes
// when it goes, however it goes, over whatever is on top then: closed at the window by Escape or
// by a tap on its button, or taken away with the screen that presented it (a question, which goes
// with its screen). Nothing is turned away and nothing is logged, and the alert that comes takes
// the keys and closes with Escape.
TEST_F(ControllerWindowTest, anAlertAskedForWhileAnotherShowsComesWhenThatOneGoes) {
    enum class Close { escape, tap, withItsScreen };
    const struct Case {
        const char* what;
        bool overAScreen;  // the first alert is presented by a screen the root presents
        Close close;
    } cases[] = {
        {"over the root, closed by Escape", false, Close::escape},
        {"over the root, closed by a tap on its button", false, Close::tap},
        {"over a screen that asks for the next ones, then goes", true, Close::withItsScreen},
        {"over a screen that asks for the next ones, closed by Escape", true, Close::escape},
    };
    // The warning of a presentation turned away is written.
    Logger::shared().setGate([] { return true; });
    auto root = controller("root");
    window->setRootViewController(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        std::vector<std::string> handled;
        std::vector<std::string> completed;
        auto alert = [&](const std::string& title) {
            auto made =
                std::make_shared<UIAlertController>(title, std::nullopt, UIAlertControllerStyle::alert);
            made->addAction(std::make_shared<UIAlertAction>(
                "OK", UIAlertActionStyle::default_,
                [&handled, title](UIAlertAction&) { handled.push_back(title); }));
            return made;
        };
        std::shared_ptr<UIViewController> screen;
        if (c.overAScreen) {
            screen = controller("screen");
            root->present(screen, false);
            clock.runAll();
        }
        const auto asker = c.overAScreen ? screen : std::static_pointer_cast<UIViewController>(root);
        auto first = alert("first");
        if (c.close == Close::withItsScreen) {
            // A message would stay when its screen goes; a question goes with it.
            first->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel));
        }
        asker->present(first, true);
        clock.runAll();
        auto second = alert("second");
        auto third = alert("third");
        asker->present(second, true, [&] { completed.push_back("second"); });
        asker->present(third, true, [&] { completed.push_back("third"); });
        clock.runAll();
        EXPECT_EQ(topViewController(*window), first);
        EXPECT_FALSE(second->presentingViewController());
        EXPECT_FALSE(second->isViewLoaded() && second->view()->window());
        EXPECT_TRUE(completed.empty());
        EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();

        window->layoutIfNeeded();
        switch (c.close) {
            case Close::escape:
                EXPECT_TRUE(pressKey(*window, UIKey::escape));
                break;
            case Close::tap:
                tapAt(*window, centreInWindow(*first->actionLabels()[0]));
                break;
            case Close::withItsScreen:
                root->dismiss(true);
                break;
        }
        clock.runAll();
        EXPECT_FALSE(first->presentingViewController());
        EXPECT_EQ(topViewController(*window), second);
        EXPECT_EQ(second->presentingViewController(),
                  c.close == Close::withItsScreen ? std::static_pointer_cast<UIViewController>(root) : asker);
        EXPECT_EQ(completed, (std::vector<std::string>{"second"}));
        EXPECT_FALSE(typeText(*window, "x")) << "the keys stay with the alert on top";

        EXPECT_TRUE(pressKey(*window, UIKey::escape));
        clock.runAll();
        EXPECT_EQ(topViewController(*window), third);
        EXPECT_EQ(completed, (std::vector<std::string>{"second", "third"}));
        EXPECT_TRUE(pressKey(*window, UIKey::escape));
        clock.runAll();
        const std::vector<std::string> firstHandled =
            c.close == Close::withItsScreen ? std::vector<std::string>{} : std::vector<std::string>{"first"};
        std::vector<std::string> expected = firstHandled;
        expected.push_back("second");
        expected.push_back("third");
        EXPECT_EQ(handled, expected);
        EXPECT_EQ(topViewController(*window),
                  c.overAScreen && c.close != Close::withItsScreen ? screen : root);
        EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();
        root->dismiss(false);
        clock.runAll();
    }
}

// A message nobody has answered (an alert with one button and no field) stays when code dismisses
// the screens under it: it is then presented by what presented them, still takes the keys, and
// closes at the window by a tap or Escape, running its handler, after which the alerts that waited
// for it come. A question, a prompt and an action sheet go with their screen, as does a message
// that code dismisses itself or that was answered as its screen went.
TEST_F(ControllerWindowTest, anUnansweredMessageStaysWhenCodeDismissesTheScreensUnderIt) {
    enum class Kind { message, question, prompt, sheet };
    enum class By {
        rootDismissing,    // the root dismisses the screens it presents
        middleDismissing,  // the lower of two screens dismisses the upper one
        itsScreen,         // the screen that presents the alert dismisses it
        afterItsAnswer,    // its button is tapped, and the root dismisses at once
    };
    const struct Case {
        const char* what;
        Kind kind;
        int screens;
        bool overAPrompt;  // the alert comes over a prompt that the screen shows
        bool waiter;       // another message waits for it
        By by;
        bool stays;
        bool closeByTap;  // else Escape
    } cases[] = {
        {"a message over a screen the root dismisses", Kind::message, 1, false, false, By::rootDismissing,
         true, false},
        {"a message over two screens the root dismisses, closed by a tap", Kind::message, 2, false, false,
         By::rootDismissing, true, true},
        {"a message over the upper of two screens, which the lower dismisses", Kind::message, 2, false, false,
         By::middleDismissing, true, false},
        {"a message with another waiting for it", Kind::message, 1, false, true, By::rootDismissing, true,
         true},
        {"a message asked for by a prompt over the screen, which it waits for", Kind::message, 1, true, false,
         By::rootDismissing, true, false},
        {"a question", Kind::question, 1, false, false, By::rootDismissing, false, false},
        {"a prompt", Kind::prompt, 1, false, false, By::rootDismissing, false, false},
        {"an action sheet", Kind::sheet, 1, false, false, By::rootDismissing, false, false},
        {"a message its screen dismisses", Kind::message, 1, false, false, By::itsScreen, false, false},
        {"a message answered as its screen goes", Kind::message, 1, false, false, By::afterItsAnswer, false,
         false},
    };
    // The warning of a presentation turned away is written.
    Logger::shared().setGate([] { return true; });
    auto root = controller("root");
    window->setRootViewController(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        std::vector<std::string> handled;
        auto make = [&](const std::string& title, Kind kind) {
            auto made = std::make_shared<UIAlertController>(
                title, std::nullopt,
                kind == Kind::sheet ? UIAlertControllerStyle::actionSheet : UIAlertControllerStyle::alert);
            made->addAction(std::make_shared<UIAlertAction>(
                "OK", UIAlertActionStyle::default_,
                [&handled, title](UIAlertAction&) { handled.push_back(title); }));
            if (kind == Kind::question || kind == Kind::prompt) {
                made->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel));
            }
            if (kind == Kind::prompt) {
                made->addTextField();
            }
            return made;
        };
        std::vector<std::shared_ptr<UIViewController>> screens;
        std::shared_ptr<UIViewController> asker = root;
        for (int i = 0; i < c.screens; ++i) {
            screens.push_back(controller("screen"));
            asker->present(screens.back(), false);
            clock.runAll();
            asker = screens.back();
        }
        const auto topScreen = asker;
        std::shared_ptr<UIAlertController> prompt;
        if (c.overAPrompt) {
            prompt = make("prompt", Kind::prompt);
            asker->present(prompt, false);
            clock.runAll();
            asker = prompt;
        }
        auto alert = make("alert", c.kind);
        asker->present(alert, true);
        clock.runAll();
        auto waiter = make("waiter", Kind::message);
        if (c.waiter) {
            asker->present(waiter, true);
            clock.runAll();
        }
        // An alert asked for by a prompt that shows waits for it.
        ASSERT_EQ(topViewController(*window), c.overAPrompt
                                                  ? std::static_pointer_cast<UIViewController>(prompt)
                                                  : std::static_pointer_cast<UIViewController>(alert));
        window->layoutIfNeeded();

        std::shared_ptr<UIViewController> shownThen = root;
        switch (c.by) {
            case By::rootDismissing:
                root->dismiss(true);
                break;
            case By::middleDismissing:
                screens[0]->dismiss(true);
                shownThen = screens[0];
                break;
            case By::itsScreen:
                topScreen->dismiss(true);
                shownThen = topScreen;
                break;
            case By::afterItsAnswer:
                tapAt(*window, centreInWindow(*alert->actionLabels()[0]));
                root->dismiss(true);
                break;
        }
        clock.runAll();
        if (!c.stays) {
            EXPECT_EQ(topViewController(*window), shownThen);
            EXPECT_FALSE(alert->presentingViewController());
            EXPECT_FALSE(alert->isViewLoaded() && alert->view()->window()) << "it has left the window";
            EXPECT_EQ(handled, c.by == By::afterItsAnswer ? std::vector<std::string>{"alert"}
                                                          : std::vector<std::string>{});
        } else {
            EXPECT_EQ(topViewController(*window), alert);
            EXPECT_EQ(alert->presentingViewController(), shownThen);
            EXPECT_EQ(alert->view()->window(), window);
            EXPECT_TRUE(handled.empty());
            for (const auto& screen : screens) {
                if (screen != shownThen) {
                    EXPECT_FALSE(screen->presentingViewController()) << "the screens are gone";
                    EXPECT_FALSE(screen->view()->window()) << "the screens are gone";
                }
            }
            EXPECT_FALSE(typeText(*window, "x")) << "the keys stay with the message";

            window->layoutIfNeeded();
            if (c.closeByTap) {
                tapAt(*window, centreInWindow(*alert->actionLabels()[0]));
            } else {
                EXPECT_TRUE(pressKey(*window, UIKey::escape));
            }
            clock.runAll();
            EXPECT_EQ(handled, std::vector<std::string>{"alert"});
            EXPECT_FALSE(alert->presentingViewController());
            if (c.waiter) {
                EXPECT_EQ(topViewController(*window), waiter);
                EXPECT_TRUE(pressKey(*window, UIKey::escape));
                clock.runAll();
                EXPECT_EQ(handled, (std::vector<std::string>{"alert", "waiter"}));
            }
            EXPECT_EQ(topViewController(*window), shownThen);
        }
        EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();
        root->dismiss(false);
        clock.runAll();
        ASSERT_EQ(topViewController(*window), root);
    }
}

// An alert that waits for a message (an unanswered error) over a screen, when code then dismisses
// that screen: a question, a prompt or an action sheet asked for by the screen, by the message
// over it or by a screen it presents goes with it, and closing the message at the window shows
// nothing more and runs none of its handlers; a message still shows, and so does a question the
// root asked for. A question waiting for another question over the screen goes with it too.
TEST_F(ControllerWindowTest, aWaitingQuestionGoesWithTheScreenItWasAskedFor) {
    enum class Kind { message, question, prompt, sheet };
    enum class Asker { screen, theAlertShown, theScreensScreen, root };
    const struct Case {
        const char* what;
        Kind shown;  // the alert over the upper screen
        Kind waiting;
        Asker asker;
        bool comes;  // the waiting alert shows once the shown one is closed
    } cases[] = {
        {"a question the screen asked for, waiting for an error", Kind::message, Kind::question,
         Asker::screen, false},
        {"a prompt the screen asked for, waiting for an error", Kind::message, Kind::prompt, Asker::screen,
         false},
        {"an action sheet the screen asked for, waiting for an error", Kind::message, Kind::sheet,
         Asker::screen, false},
        {"a question asked for through the error", Kind::message, Kind::question, Asker::theAlertShown,
         false},
        {"a question a screen it presents asked for", Kind::message, Kind::question, Asker::theScreensScreen,
         false},
        {"an error the screen asked for, waiting for an error", Kind::message, Kind::message, Asker::screen,
         true},
        {"a question the root asked for, waiting for an error", Kind::message, Kind::question, Asker::root,
         true},
        {"a question the screen asked for, waiting for a question", Kind::question, Kind::question,
         Asker::screen, false},
    };
    Logger::shared().setGate([] { return true; });
    auto root = controller("root");
    window->setRootViewController(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        std::vector<std::string> handled;
        bool completed = false;
        auto make = [&](const std::string& title, Kind kind) {
            auto made = std::make_shared<UIAlertController>(
                title, std::nullopt,
                kind == Kind::sheet ? UIAlertControllerStyle::actionSheet : UIAlertControllerStyle::alert);
            const bool asks = kind != Kind::message;
            made->addAction(std::make_shared<UIAlertAction>(
                asks ? "Delete" : "OK", asks ? UIAlertActionStyle::destructive : UIAlertActionStyle::default_,
                [&handled, title](UIAlertAction&) { handled.push_back(title); }));
            if (asks) {
                made->addAction(std::make_shared<UIAlertAction>(
                    "Cancel", UIAlertActionStyle::cancel,
                    [&handled, title](UIAlertAction&) { handled.push_back(title + " cancelled"); }));
            }
            if (kind == Kind::prompt) {
                made->addTextField();
            }
            return made;
        };
        auto screen = controller("screen");
        root->present(screen, false);
        clock.runAll();
        std::shared_ptr<UIViewController> upper = screen;
        if (c.asker == Asker::theScreensScreen) {
            upper = controller("upper");
            screen->present(upper, false);
            clock.runAll();
        }
        auto shown = make("shown", c.shown);
        upper->present(shown, true);
        clock.runAll();
        auto waiting = make("waiting", c.waiting);
        std::shared_ptr<UIViewController> asker = c.asker == Asker::root            ? root
                                                  : c.asker == Asker::theAlertShown ? shown
                                                                                    : upper;
        asker->present(waiting, true, [&completed] { completed = true; });
        clock.runAll();
        ASSERT_EQ(topViewController(*window), shown);
        EXPECT_FALSE(waiting->presentingViewController()) << "it waits";

        // Code takes the screen away, with whatever it presents.
        root->dismiss(true);
        clock.runAll();
        const bool shownStays = c.shown == Kind::message;
        const std::shared_ptr<UIViewController> onTop =
            shownStays ? std::static_pointer_cast<UIViewController>(shown)
            : c.comes  ? std::static_pointer_cast<UIViewController>(waiting)
                       : root;
        EXPECT_EQ(topViewController(*window), onTop);
        if (shownStays) {
            window->layoutIfNeeded();
            tapAt(*window, centreInWindow(*shown->actionLabels()[0]));
            clock.runAll();
        }
        if (c.comes) {
            EXPECT_EQ(topViewController(*window), waiting);
            EXPECT_EQ(waiting->presentingViewController(), root);
            EXPECT_TRUE(completed);
            EXPECT_TRUE(pressKey(*window, UIKey::escape));
            clock.runAll();
        } else {
            EXPECT_FALSE(waiting->presentingViewController());
            EXPECT_FALSE(waiting->isViewLoaded() && waiting->view()->window()) << "it never showed";
            EXPECT_FALSE(completed);
        }
        std::vector<std::string> expected;
        if (shownStays) {
            expected.push_back("shown");
        }
        if (c.comes) {
            expected.push_back(c.waiting == Kind::message ? "waiting" : "waiting cancelled");
        }
        EXPECT_EQ(handled, expected);
        EXPECT_EQ(topViewController(*window), root);
        EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();
    }
}

// An alert asked for by an alert that shows (code that presents its error over whatever is on
// top) waits for it, as one asked for by the screen under it does: one alert shows at a time,
// over one dimming, and closing it at the window brings the next, over the screen.
TEST_F(ControllerWindowTest, anAlertAskedForByAShownAlertWaitsForIt) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto screen = controller("screen");
    root->present(screen, false);
    clock.runAll();
    auto message = [](const std::string& title) {
        auto made = std::make_shared<UIAlertController>(title, std::nullopt, UIAlertControllerStyle::alert);
        made->addAction(std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_));
        return made;
    };
    auto first = message("first");
    auto second = message("second");
    auto third = message("third");
    // The alerts whose dimmed views are in the window.
    auto alertsInTheWindow = [&] {
        long count = 0;
        for (const auto& alert : {first, second, third}) {
            count += alert->isViewLoaded() && alert->view()->window() == window ? 1 : 0;
        }
        return count;
    };
    screen->present(first, true);
    clock.runAll();
    first->present(second, true);
    first->present(third, true);
    clock.runAll();
    EXPECT_EQ(topViewController(*window), first);
    EXPECT_FALSE(second->presentingViewController());
    EXPECT_EQ(first->waitingAlerts(), (std::vector<std::shared_ptr<UIAlertController>>{second, third}));
    EXPECT_EQ(alertsInTheWindow(), 1);

    window->layoutIfNeeded();
    tapAt(*window, centreInWindow(*first->actionLabels()[0]));
    clock.runAll();
    EXPECT_EQ(topViewController(*window), second);
    EXPECT_EQ(second->presentingViewController(), screen);
    EXPECT_EQ(alertsInTheWindow(), 1);
    window->layoutIfNeeded();
    tapAt(*window, centreInWindow(*second->actionLabels()[0]));
    clock.runAll();
    EXPECT_EQ(topViewController(*window), third);
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(topViewController(*window), screen);
}

// An alert asked for by a screen that another screen covers comes over that one, where the
// person is; a screen asked for there is still turned away, with a warning.
TEST_F(ControllerWindowTest, anAlertAskedForUnderAPresentedScreenComesOverIt) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto screen = controller("screen");
    root->present(screen, false);
    clock.runAll();
    Logger::shared().setGate([] { return true; });
    LogCapture logs;

    auto alert = std::make_shared<UIAlertController>("Failed", std::nullopt, UIAlertControllerStyle::alert);
    alert->addAction(std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_));
    root->present(alert, true);
    clock.runAll();
    EXPECT_EQ(topViewController(*window), alert);
    EXPECT_EQ(alert->presentingViewController(), screen);
    EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();

    root->present(controller("other"), false);
    clock.runAll();
    EXPECT_EQ(topViewController(*window), alert);
    EXPECT_TRUE(logs.contains("which is already presenting"))
        << (logs.messages().empty() ? "nothing logged" : logs.messages().front());
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(topViewController(*window), screen);
}

// An alert with text fields gives its first field the keyboard as it comes in, on the main
// loop's next turn: keys typed then, without a tap in the field, go into it, and the action
// reads what was typed. A field of the alert tapped before that turn keeps the keyboard; an
// alert dismissed before it takes nothing; an alert without fields leaves the keys untaken.
// Once the alert is gone the keys reach nothing.
TEST_F(ControllerWindowTest, anAlertsFirstTextFieldTakesTheKeysAsTheAlertComesIn) {
    struct Case {
        const char* what;
        std::size_t fields;
        // What happens at the window before the main loop's next turn.
        std::function<void(UIAlertController&)> atOnce;
        // The field that takes the keys, if any.
        std::optional<std::size_t> typedInto;
    };
    const Case cases[] = {
        {"one field", 1, nullptr, 0},
        {"two fields", 2, nullptr, 0},
        {"two fields, the second tapped at once", 2,
         [&](UIAlertController& alert) {
             window->layoutIfNeeded();
             tapAt(*window, centreInWindow(*alert.textFields()[1]));
         },
         1},
        {"one field, Escape pressed at once", 1,
         [&](UIAlertController&) { pressKey(*window, UIKey::escape); }, std::nullopt},
        {"no field", 0, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = controller("root");
        window->setRootViewController(root);
        clock.runAll();
        auto alert = std::make_shared<UIAlertController>("Download a new bot", "Please enter its UUID.",
                                                         UIAlertControllerStyle::alert);
        std::vector<std::string> answers;
        alert->addAction(
            std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_, [&](UIAlertAction&) {
                for (const auto& field : alert->textFields()) {
                    answers.push_back(field->text());
                }
            }));
        alert->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel, nullptr));
        for (std::size_t i = 0; i < c.fields; ++i) {
            alert->addTextField();
        }
        root->present(alert, true);
        if (c.atOnce) {
            c.atOnce(*alert);
        }
        // The alert is still coming in.
        clock.runUntilIdle();
        EXPECT_EQ(typeText(*window, "bot-42"), c.typedInto.has_value());
        EXPECT_EQ(pressKey(*window, UIKey::backspace), c.typedInto.has_value());
        for (std::size_t i = 0; i < c.fields; ++i) {
            EXPECT_EQ(alert->textFields()[i]->isFirstResponder(), c.typedInto == i) << "field " << i;
            EXPECT_EQ(alert->textFields()[i]->text(), c.typedInto == i ? "bot-4" : "") << "field " << i;
        }
        clock.runAll();
        if (root->presentedViewController() == nullptr) {
            EXPECT_FALSE(c.typedInto.has_value()) << "only Escape closes the alert";
            continue;
        }
        window->layoutIfNeeded();
        tapAt(*window, centreInWindow(*alert->actionLabels()[0]));
        clock.runAll();
        EXPECT_EQ(root->presentedViewController(), nullptr);
        std::vector<std::string> expected(c.fields, "");
        if (c.typedInto) {
            expected[*c.typedInto] = "bot-4";
        }
        EXPECT_EQ(answers, expected);
        EXPECT_FALSE(typeText(*window, "more")) << "the alert's fields are gone with it";
    }
}

TEST_F(ControllerWindowTest, escapeClosesWhatTheShownScreensHaveOnTopBeforeGoingBack) {
    auto navigation = showNavigation();
    // A container pushed over the root: two children in its view, the one added last in front,
    // and one child whose view is not in the window.
    auto container = std::make_shared<LayeredController>("container", log);
    auto behind = std::make_shared<LayeredController>("behind", log);
    auto front = std::make_shared<LayeredController>("front", log);
    auto offscreen = std::make_shared<LayeredController>("offscreen", log);
    for (const auto& child : {behind, front, offscreen}) {
        container->addChild(child);
        if (child != offscreen) {
            container->view()->addSubview(child->view());
        }
        child->didMove(container);
    }
    navigation->pushViewController(container, false);
    clock.runAll();

    // A sheet over it all closes first, and nothing under it is touched.
    navigation->present(controller("sheet"), false);
    clock.runAll();
    takeLog();
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    EXPECT_EQ(front->openLayers + behind->openLayers + container->openLayers, 3);

    // Then one layer a press: the container's own (it answers first), then its children's, the
    // front one first.
    const std::vector<std::string> closing{"container.closed a layer", "front.closed a layer",
                                           "behind.closed a layer"};
    std::vector<std::string> closed;
    for (int press = 0; press < 3; ++press) {
        takeLog();
        EXPECT_TRUE(pressKey(*window, UIKey::escape));
        clock.runAll();
        for (const auto& event : takeLog()) {
            if (event.find("closed a layer") != std::string::npos) {
                closed.push_back(event);
            }
        }
        EXPECT_EQ(navigation->topViewController(), container) << "press " << press;
    }
    EXPECT_EQ(closed, closing);
    EXPECT_EQ(offscreen->openLayers, 1) << "a child whose view is not shown has nothing on top";

    // Nothing is left on top: the navigation goes back, then there is nowhere to go.
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(pressKey(*window, UIKey::escape));
}

// While an alert is on top, keys typed at the window never reach what is beneath it, which
// keeps its keyboard: text, the arrows, Backspace and Return go to the alert's field (from the
// moment the alert comes in), or nowhere when it has none; an alert over an alert with a field
// keeps the keys from that field too. Escape closes the top alert, and at once the keys go back
// where they were.
TEST_F(ControllerWindowTest, anAlertKeepsTheKeysFromWhatIsBeneathItAndGivesThemBackAsItGoes) {
    struct Case {
        const char* what;
        bool alertBelow;     // an alert with a field under the alert on top
        std::size_t fields;  // of the alert on top
    };
    const Case cases[] = {
        {"an acknowledgement over the screen", false, 0},
        {"an alert with a field over the screen", false, 1},
        {"an acknowledgement over an alert with a field", true, 0},
        {"an alert with a field over an alert with a field", true, 1},
    };
    auto alertWith = [](const std::string& title, std::size_t fields) {
        auto alert = std::make_shared<UIAlertController>(title, std::nullopt, UIAlertControllerStyle::alert);
        alert->addAction(std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_));
        alert->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel));
        for (std::size_t i = 0; i < fields; ++i) {
            alert->addTextField();
        }
        return alert;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto screen = controller("screen");
        auto field = std::make_shared<UITextField>(Rect{20, 100, 280, 30});
        auto returns = std::make_shared<ReturnCounter>();
        field->setDelegate(returns);
        screen->view()->addSubview(field);
        window->setRootViewController(screen);
        clock.runAll();
        tapAt(*window, centreInWindow(*field));
        ASSERT_TRUE(typeText(*window, "wea"));

        // The field that has the keys when the alert on top comes.
        const std::shared_ptr<UITextField> before = field;
        auto top = alertWith("The download failed", c.fields);
        if (c.alertBelow) {
            // Asked for by an alert that shows, it waits for that one, which keeps the keys;
            // closing that one brings it, as the keys go back to the screen's field.
            auto below = alertWith("Download a new bot", 1);
            screen->present(below, true);
            clock.runAll();
            ASSERT_TRUE(typeText(*window, "wea"));
            below->present(top, true);
            clock.runAll();
            EXPECT_EQ(topViewController(*window), below);
            EXPECT_FALSE(top->presentingViewController());
            ASSERT_TRUE(typeText(*window, "ther"));
            EXPECT_EQ(below->textFields().front()->text(), "weather");
            EXPECT_TRUE(pressKey(*window, UIKey::escape));
            EXPECT_EQ(topViewController(*window), top);
            EXPECT_EQ(top->presentingViewController(), screen);
        } else {
            screen->present(top, true);
        }

        // As it comes in, then once it shows.
        EXPECT_EQ(typeText(*window, "th"), c.fields > 0);
        clock.runAll();
        EXPECT_EQ(typeText(*window, "er"), c.fields > 0);
        EXPECT_EQ(pressKey(*window, UIKey::left), c.fields > 0);
        EXPECT_EQ(pressKey(*window, UIKey::backspace), c.fields > 0);
        EXPECT_EQ(pressKey(*window, UIKey::returnKey), c.fields > 0);
        EXPECT_EQ(field->text(), "wea");
        EXPECT_EQ(before->text(), "wea");
        EXPECT_EQ(returns->returns, 0);
        if (c.fields > 0) {
            EXPECT_EQ(top->textFields().front()->text(), "thr");
        }

        EXPECT_TRUE(pressKey(*window, UIKey::escape));
        EXPECT_TRUE(before->isFirstResponder()) << "the keys are back while the alert fades";
        EXPECT_TRUE(typeText(*window, "ther"));
        clock.runAll();
        EXPECT_EQ(before->text(), "weather");
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_EQ(field->text(), "weather");
        EXPECT_TRUE(pressKey(*window, UIKey::returnKey));
        EXPECT_EQ(returns->returns, 1);
    }
}

// While a screen is presented over another, keys typed at the window never reach the screen
// beneath, whatever the presented screen holds and however it is presented: covering its
// presenter, in front of it with the presenter in sight, or as a popover. Over a one-line field
// and a growing text view that had the keys, text, Backspace, Delete, the arrows and Return go
// nowhere, from the moment the screen comes in; a presented screen with a field of its own takes
// them once that field is clicked. Closed with Escape, the screen leaves the keys to the input
// beneath again, and the typing goes on where it was.
TEST_F(ControllerWindowTest, aPresentedScreenKeepsTheKeysFromTheScreenBeneathIt) {
    enum class Style { fullScreen, overFullScreen, popover };
    const struct Case {
        const char* what;
        Style style;
        bool field;  // the presented screen has a field of its own, which the person clicks
    } presentations[] = {
        {"a full-screen menu without a field", Style::fullScreen, false},
        {"a screen in front, its presenter in sight, without a field", Style::overFullScreen, false},
        {"a popover without a field", Style::popover, false},
        {"a full-screen screen with a field", Style::fullScreen, true},
    };
    for (const bool growing : {false, true}) {
        for (const auto& c : presentations) {
            SCOPED_TRACE(std::string(c.what) + (growing ? ", over a text view" : ", over a field"));
            auto screen = controller("screen");
            const Rect inputFrame{20, 100, 280, 30};
            std::shared_ptr<UIView> input;
            std::function<std::string()> text;
            auto returns = std::make_shared<ReturnCounter>();
            if (growing) {
                auto view = std::make_shared<UITextView>(inputFrame);
                text = [view] { return view->text(); };
                input = view;
            } else {
                auto field = std::make_shared<UITextField>(inputFrame);
                field->setDelegate(returns);
                text = [field] { return field->text(); };
                input = field;
            }
            screen->view()->addSubview(input);
            window->setRootViewController(screen);
            clock.runAll();
            tapAt(*window, centreInWindow(*input));
            ASSERT_TRUE(typeText(*window, "sec"));

            auto over = controller("menu");
            over->view()->setBackgroundColor(UIColor::white());
            std::shared_ptr<UITextField> overField;
            if (c.field) {
                overField = std::make_shared<UITextField>(Rect{20, 300, 280, 30});
                over->view()->addSubview(overField);
            }
            auto delegate = std::make_shared<DismissCounter>();
            if (c.style == Style::overFullScreen) {
                over->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
            } else if (c.style == Style::popover) {
                over->setModalPresentationStyle(UIModalPresentationStyle::popover);
                over->preferredContentSize = Size{200, 100};
                over->popoverPresentationController()->setDelegate(delegate);
                over->popoverPresentationController()->setSourceView(input);
                over->popoverPresentationController()->sourceRect = input->bounds();
            }
            screen->present(over, true);

            // As it comes in, then once it shows.
            for (const bool shown : {false, true}) {
                SCOPED_TRACE(shown ? "shown" : "coming in");
                if (shown) {
                    clock.runAll();
                    window->layoutIfNeeded();
                }
                EXPECT_FALSE(typeText(*window, "ret"));
                for (const UIKey key : {UIKey::left, UIKey::home, UIKey::end, UIKey::backspace,
                                        UIKey::deleteForward, UIKey::returnKey}) {
                    EXPECT_FALSE(pressKey(*window, key));
                }
            }
            EXPECT_EQ(text(), "sec");
            EXPECT_EQ(returns->returns, 0);
            EXPECT_TRUE(input->isFirstResponder()) << "the input beneath keeps its caret for later";
            if (overField) {
                tapAt(*window, centreInWindow(*overField));
                ASSERT_TRUE(overField->isFirstResponder());
                EXPECT_TRUE(typeText(*window, "menu"));
                EXPECT_TRUE(pressKey(*window, UIKey::backspace));
                EXPECT_EQ(overField->text(), "men");
                EXPECT_EQ(text(), "sec");
            }

            EXPECT_TRUE(pressKey(*window, UIKey::escape));
            clock.runAll();
            EXPECT_EQ(screen->presentedViewController(), nullptr);
            ASSERT_TRUE(input->isFirstResponder());
            EXPECT_TRUE(typeText(*window, "ret"));
            EXPECT_TRUE(pressKey(*window, UIKey::returnKey));
            EXPECT_EQ(text(), growing ? "secret\n" : "secret");
            EXPECT_EQ(returns->returns, growing ? 0 : 1);
        }
    }
}

// A screen that had the keys when something came over it gets them back once it shows again,
// whatever came: a screen pushed over it (as a conversation that started late is), then popped
// with Escape or the back button, or by code while an alert holds the keys; a screen presented
// over it, covering it or leaving it in sight, then closed; an alert that held the keys while the
// screen under it was covered. The
// typing then goes on where it was, at the window, with no tap. A screen whose field did not
// have the keys when it was covered gets none: the keys reach nothing.
TEST_F(ControllerWindowTest, aScreenShownAgainGetsBackTheKeysItHadWhateverCameOverIt) {
    enum class Over { pushed, presented, presentedInSight, pushedUnderAnAlert };
    enum class Leave { escape, backButton, codeUnderAnAlert };
    const struct Case {
        const char* what;
        Over over;
        Leave leave;
        bool hadTheKeys;  // the screen's field had them when it was covered
    } cases[] = {
        {"a screen pushed over it, popped with Escape", Over::pushed, Leave::escape, true},
        {"a screen pushed over it, popped with the back button", Over::pushed, Leave::backButton, true},
        {"a screen pushed over it, popped by code under its alert with a field", Over::pushed,
         Leave::codeUnderAnAlert, true},
        {"a screen presented over it, closed with Escape", Over::presented, Leave::escape, true},
        {"a screen presented in front of it, closed with Escape", Over::presentedInSight, Leave::escape,
         true},
        {"a screen pushed under an alert with a field, then popped", Over::pushedUnderAnAlert, Leave::escape,
         true},
        {"a screen pushed over it while its field had no keys", Over::pushed, Leave::escape, false},
    };
    auto withField = [](const std::shared_ptr<UIViewController>& screen) {
        auto field = std::make_shared<UITextField>(Rect{20, 100, 280, 30});
        screen->view()->addSubview(field);
        return field;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto navigation = showNavigation();
        auto screen = navigation->topViewController();
        auto field = withField(screen);
        clock.runAll();
        window->layoutIfNeeded();
        if (c.hadTheKeys) {
            tapAt(*window, centreInWindow(*field));
            ASSERT_TRUE(typeText(*window, "wea"));
        }

        auto over = controller("over");
        over->view()->setBackgroundColor(UIColor::white());
        auto overField = withField(over);
        std::shared_ptr<UIAlertController> alert;
        if (c.over == Over::pushedUnderAnAlert) {
            alert = presentAlert(*screen, {"prompt", "Name", std::nullopt, {"OK", "Cancel"}, true}, nullptr);
            ASSERT_TRUE(alert->textFields().front()->isFirstResponder());
            ASSERT_TRUE(typeText(*window, "Ada"));
        }
        if (c.over == Over::presented || c.over == Over::presentedInSight) {
            if (c.over == Over::presentedInSight) {
                over->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
            }
            screen->present(over, true);
        } else {
            // The late screen, pushed by code while the person types.
            navigation->pushViewController(over, true);
        }
        clock.runAll();
        window->layoutIfNeeded();
        if (alert) {
            // Its Cancel, tapped.
            tapAt(*window, centreInWindow(*alert->actionLabels()[1]));
            clock.runAll();
            EXPECT_FALSE(alert->presentingViewController());
            EXPECT_EQ(alert->textFields().front()->text(), "Ada");
        }
        // The screen on top takes the keys where the person taps.
        tapAt(*window, centreInWindow(*overField));
        ASSERT_TRUE(overField->isFirstResponder());
        ASSERT_TRUE(typeText(*window, "x"));

        if (c.leave == Leave::escape) {
            EXPECT_TRUE(pressKey(*window, UIKey::escape));
        } else if (c.leave == Leave::codeUnderAnAlert) {
            // An alert asked for by the covered screen comes over the top and holds the keys for
            // the screen there, which code pops meanwhile: as the alert goes, they come to the
            // screen shown then.
            auto prompt =
                presentAlert(*screen, {"prompt", "Name", std::nullopt, {"OK", "Cancel"}, true}, nullptr);
            ASSERT_TRUE(typeText(*window, "Ada"));
            navigation->popViewController(true);
            clock.runAll();
            EXPECT_FALSE(field->isFirstResponder()) << "the alert keeps the keys while it shows";
            ASSERT_TRUE(typeText(*window, "!"));
            EXPECT_EQ(prompt->textFields().front()->text(), "Ada!");
            window->layoutIfNeeded();
            tapAt(*window, centreInWindow(*prompt->actionLabels()[1]));
        } else {
            window->layoutIfNeeded();
            tapAt(*window, centreInWindow(*navigation->navigationBar()->backButton()));
        }
        clock.runAll();
        ASSERT_EQ(topViewController(*window), navigation);
        ASSERT_EQ(navigation->topViewController(), screen);
        EXPECT_EQ(overField->text(), "x");
        EXPECT_EQ(field->isFirstResponder(), c.hadTheKeys);
        EXPECT_EQ(typeText(*window, "ther"), c.hadTheKeys);
        EXPECT_EQ(field->text(), c.hadTheKeys ? "weather" : "");
        EXPECT_FALSE(overField->isFirstResponder());
    }
}

// A question (several buttons, or a field) that a screen inside a navigation controller asks
// while a message shows waits for it and goes with that screen, not with the navigation
// controller that presents for it: popped (released or still held), or its navigation controller
// closed, the screen's question never shows and none of its handlers run; one shown when the
// screen is popped closes with it. A screen that stays gets its question once the message is
// closed, answered at the window.
TEST_F(ControllerWindowTest, aQuestionAskedByAScreenInANavigationControllerGoesWithIt) {
    enum class Then { popAndRelease, popAndHold, closeTheNavigation, stay };
    const struct Case {
        const char* what;
        bool messageFirst;  // the question waits for a message; else it shows at once
        Then then;
    } cases[] = {
        {"waiting, its screen popped and released", true, Then::popAndRelease},
        {"waiting, its screen popped and still held", true, Then::popAndHold},
        {"waiting, its navigation controller closed", true, Then::closeTheNavigation},
        {"shown, its screen popped and released", false, Then::popAndRelease},
        {"waiting, its screen stays", true, Then::stay},
    };
    Logger::shared().setGate([] { return true; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        auto root = controller("root");
        window->setRootViewController(root);
        auto navigation = std::make_shared<UINavigationController>(controller("list"));
        root->present(navigation, false);
        clock.runAll();
        auto screen = controller("conversation");
        navigation->pushViewController(screen, true);
        clock.runAll();
        std::vector<std::string> handled;
        bool completed = false;
        std::shared_ptr<UIAlertController> message;
        if (c.messageFirst) {
            // The list's error, over the whole navigation controller.
            message = presentAlert(*navigation->viewControllers().front(),
                                   {"message", "Not opened", std::nullopt, {"OK"}, false},
                                   [&handled](UIAlertAction&) { handled.push_back("message"); });
        }
        auto question =
            std::make_shared<UIAlertController>("Retry?", std::nullopt, UIAlertControllerStyle::alert);
        question->addAction(
            std::make_shared<UIAlertAction>("Retry", UIAlertActionStyle::default_,
                                            [&handled](UIAlertAction&) { handled.push_back("retry"); }));
        question->addAction(std::make_shared<UIAlertAction>(
            "Abort", UIAlertActionStyle::cancel, [&handled](UIAlertAction&) { handled.push_back("abort"); }));
        screen->present(question, true, [&completed] { completed = true; });
        clock.runAll();
        if (c.messageFirst) {
            ASSERT_EQ(topViewController(*window), message);
            ASSERT_EQ(message->waitingAlerts(), (std::vector<std::shared_ptr<UIAlertController>>{question}));
        } else {
            ASSERT_EQ(topViewController(*window), question);
            ASSERT_EQ(question->presentingViewController(), navigation);
            completed = false;
        }

        std::weak_ptr<UIViewController> asker = screen;
        if (c.then == Then::popAndRelease || c.then == Then::popAndHold) {
            // Code takes the screen away (a conversation that ended, a late callback).
            EXPECT_EQ(navigation->popViewController(true), screen);
            if (c.then == Then::popAndRelease) {
                screen.reset();
                EXPECT_TRUE(asker.expired()) << "the question does not keep its screen";
            }
        } else if (c.then == Then::closeTheNavigation) {
            root->dismiss(true);
        }
        clock.runAll();
        if (message) {
            const bool comes = c.then == Then::stay;
            EXPECT_EQ(message->waitingAlerts().empty(), !comes);
            EXPECT_EQ(topViewController(*window), message) << "an unanswered message stays";
            window->layoutIfNeeded();
            tapAt(*window, centreInWindow(*message->actionLabels()[0]));
            clock.runAll();
        }
        if (c.then == Then::stay) {
            ASSERT_EQ(topViewController(*window), question);
            EXPECT_EQ(question->presentingViewController(), navigation);
            EXPECT_TRUE(completed);
            window->layoutIfNeeded();
            tapAt(*window, centreInWindow(*question->actionLabels()[0]));
            clock.runAll();
        } else {
            EXPECT_FALSE(question->presentingViewController());
            EXPECT_FALSE(question->isViewLoaded() && question->view()->window()) << "it is not shown";
            EXPECT_FALSE(completed);
        }
        std::vector<std::string> expected;
        if (message) {
            expected.push_back("message");
        }
        if (c.then == Then::stay) {
            expected.push_back("retry");
        }
        EXPECT_EQ(handled, expected);
        EXPECT_FALSE(std::dynamic_pointer_cast<UIAlertController>(topViewController(*window)));
        EXPECT_TRUE(logs.messages().empty()) << logs.messages().front();
    }
}

}  // namespace pf::test
