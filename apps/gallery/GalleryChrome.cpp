/*
 * Hangs plain views and labels on bars, cells, page controls and the keyboard's panel, in place of
 * what the system would draw there. One walk follows the controllers to find navigation bars, a
 * second follows the view tree to find cells and page controls, and a window's keyboard panel
 * comes last. Each piece first removes the marked views of an earlier pass, then adds new ones, so
 * a repeated pass leaves a single set. Frames are worked out once from the current bounds, so
 * layout must be done beforehand.
 */
#include "apps/gallery/GalleryChrome.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIPageControl.hpp"
#include "platform/ui/controllers/UISearchBar.hpp"
#include "platform/ui/controllers/UISearchController.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

namespace gallery {

namespace {

constexpr pf::CGFloat kBarMargin = 8;

// Walks a copy of the child list, since removing a child changes the list itself. Only direct
// children are looked at: a label inside a chrome field goes away with the field.
void removeChrome(pf::UIView& view) {
    for (const auto& child : std::vector(view.subviews())) {
        if (child->accessibilityIdentifier == kChromeIdentifier) {
            child->removeFromSuperview();
        }
    }
}

// The identifier set here is what lets removeChrome() find the view on the next pass, so chrome
// must be made through this function.
template <class T = pf::UIView>
std::shared_ptr<T> chromeView(pf::UIView& parent, const pf::Rect& frame) {
    auto view = pf::UIView::make<T>(frame);
    view->accessibilityIdentifier = kChromeIdentifier;
    view->setUserInteractionEnabled(false);
    parent.addSubview(view);
    return view;
}

// Rounded up to a whole point, so that a frame of this width is never a fraction narrower than the
// text: 7.3 becomes 8.
pf::CGFloat textWidth(const std::string& text, const pf::UIFont& font) {
    auto spec = pf::render::layoutSpec(pf::AttributedString(text), font, pf::UIColor::black());
    return std::ceil(pf::PangoTextLayout(spec).size().width);
}

std::shared_ptr<pf::UILabel> chromeLabel(pf::UIView& parent, const std::string& text, const pf::UIFont& font,
                                         const pf::UIColor& colour, pf::Rect frame) {
    auto label = chromeView<pf::UILabel>(parent, frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setText(text);
    return label;
}

// The search field a navigation item's search controller shows under the bar.
void addBarChrome(pf::UINavigationController& navigation) {
    auto& bar = *navigation.navigationBar();
    // Comes before the early return, so that a bar whose item has lost its search controller loses
    // its old field too.
    removeChrome(bar);
    auto item = bar.topItem();
    if (bar.isHidden() || !item || !item->searchController) {
        return;
    }
    const pf::Rect bounds = bar.bounds();
    const auto& search = item->searchController->searchBar();
    // A child of the bar placed below the bar's own bounds: on a bar of 375 by 44 its frame is (8,
    // 50, 359, 36). It shows only while the bar does not clip its children.
    auto field = chromeView(bar, {kBarMargin, bounds.height() + 6, bounds.width() - 2 * kBarMargin, 36});
    field->setBackgroundColor(pf::UIColor::withWhite(0.9));
    field->layer()->setCornerRadius(10);
    // Typed text wins over the placeholder, and "Search" serves only when no placeholder is set.
    const std::string text = search->text().empty() ? search->placeholder.value_or("Search") : search->text();
    chromeLabel(*field, "\u2315 " + text, pf::UIFont::system(17),
                search->text().empty() ? pf::UIColor::withWhite(0.45) : pf::UIColor::black(),
                {10, 0, bounds.width() - 2 * kBarMargin - 20, 36});
}

// Rows of blank keys on the keyboard's panel where the system keys show (no input view), as
// the system keyboard shows its letters; the accessory keeps the panel's top.
void addKeyboardChrome(pf::UIWindow& window) {
    auto panel = window.keyboardPanel();
    if (!panel) {
        return;
    }
    removeChrome(*panel);
    const auto& keyboard = pf::SystemKeyboard::shared();
    // Tested after the removal, so that keys of an earlier pass do not stay over an input view.
    if (keyboard.shownInputView()) {
        return;
    }
    const auto& accessory = keyboard.shownAccessoryView();
    const pf::CGFloat top = accessory ? accessory->frame().maxY() : 0;
    const pf::Rect keys{0, top, panel->bounds().width(), panel->bounds().height() - top};
    const int keysPerRow[] = {10, 9, 7, 3};
    // Eight points stay free above the rows. A panel of 375 by 216 without accessory gives rows of
    // (216 - 8) / 4 = 52 and keys of (375 - 6) / 10 = 36.9.
    const pf::CGFloat rowHeight = (keys.height() - 8) / 4;
    const pf::CGFloat keyWidth = (keys.width() - 6) / 10;
    for (int row = 0; row < 4; ++row) {
        const int count = keysPerRow[row];
        // The last row's three keys share the width of ten, 123 points each in that example, so it
        // is as wide as the first row. Shorter rows are centred: nine keys take 332.1 points and
        // start at 21.45.
        const pf::CGFloat width = row == 3 ? keyWidth * 10 / 3 : keyWidth;
        const pf::CGFloat start = keys.minX() + (keys.width() - width * count) / 2;
        for (int key = 0; key < count; ++key) {
            // Each key is inset in its slot by 3 points left, right and above and 7 below, which
            // leaves gaps of 6 points across and 10 down.
            chromeView(*panel, {start + width * key + 3, keys.minY() + 8 + rowHeight * row + 3, width - 6,
                                rowHeight - 10})
                ->setBackgroundColor(pf::UIColor::white());
        }
    }
}

void addCellChrome(pf::UITableViewCell& cell) {
    removeChrome(cell);
    // A cell with an accessory view of its own shows that view instead of a mark.
    if (cell.accessoryView()) {
        return;
    }
    std::string mark;
    pf::UIColor colour = cell.tintColor();
    switch (cell.accessoryType()) {
        case pf::UITableViewCellAccessoryType::checkmark:
            mark = "\u2713";
            break;
        case pf::UITableViewCellAccessoryType::disclosureIndicator:
            mark = "\u203A";
            colour = pf::UIColor::withWhite(0.7);
            break;
        case pf::UITableViewCellAccessoryType::detailDisclosureButton:
        case pf::UITableViewCellAccessoryType::detailButton:
            mark = "\u24D8";
            break;
        default:
            return;
    }
    const pf::UIFont font = pf::UIFont::boldSystem(20);
    const pf::CGFloat width = textWidth(mark, font);
    // The mark ends 16 points before the cell's right edge: one 12 points wide in a cell of 375
    // starts at 347.
    chromeLabel(cell, mark, font, colour,
                {cell.bounds().width() - 16 - width, 0, width, cell.bounds().height()});
}

// The dots of a page control, centred: the current one in its tint, the others in theirs.
void addPageDots(pf::UIPageControl& control) {
    removeChrome(control);
    if (!control.showsIndicators()) {
        return;
    }
    constexpr pf::CGFloat kDot = 7;
    constexpr pf::CGFloat kGap = 9;
    const long pages = control.numberOfPages();
    // Gaps lie only between dots: three pages take 3 * 7 + 2 * 9 = 39 points, so in a control 100
    // wide the dots start at 30.5, 46.5 and 62.5. With no pages the width is negative, but the
    // loop then adds nothing.
    const pf::CGFloat width = pages * kDot + (pages - 1) * kGap;
    const pf::Rect bounds = control.bounds();
    for (long page = 0; page < pages; ++page) {
        auto dot = chromeView(control, {(bounds.width() - width) / 2 + page * (kDot + kGap),
                                        (bounds.height() - kDot) / 2, kDot, kDot});
        dot->layer()->setCornerRadius(kDot / 2);
        dot->setBackgroundColor(page == control.currentPage()
                                    ? control.currentPageIndicatorTintColor.value_or(pf::UIColor::black())
                                    : control.pageIndicatorTintColor.value_or(pf::UIColor::withWhite(0.75)));
    }
}

// `view` must not be null. The walk also passes through chrome just added, which gets none of its
// own, being plain views and labels.
void addCellsChrome(const std::shared_ptr<pf::UIView>& view) {
    if (auto cell = std::dynamic_pointer_cast<pf::UITableViewCell>(view)) {
        addCellChrome(*cell);
    }
    if (auto control = std::dynamic_pointer_cast<pf::UIPageControl>(view)) {
        addPageDots(*control);
    }
    for (const auto& child : std::vector(view->subviews())) {
        addCellsChrome(child);
    }
}

// Null ends the recursion, which lets the last line pass on a presented controller that may not
// exist. A navigation controller whose view is not loaded is passed over, but its children are
// still walked.
void addNavigationChrome(const std::shared_ptr<pf::UIViewController>& controller) {
    if (!controller) {
        return;
    }
    if (auto navigation = std::dynamic_pointer_cast<pf::UINavigationController>(controller);
        navigation && navigation->isViewLoaded()) {
        addBarChrome(*navigation);
    }
    for (const auto& child : controller->children()) {
        addNavigationChrome(child);
    }
    addNavigationChrome(controller->presentedViewController());
}

}  // namespace

void addChrome(const std::shared_ptr<pf::UIViewController>& root, const std::shared_ptr<pf::UIView>& view) {
    addNavigationChrome(root);
    if (view) {
        addCellsChrome(view);
    }
    if (auto window = std::dynamic_pointer_cast<pf::UIWindow>(view)) {
        addKeyboardChrome(*window);
    }
}

}  // namespace gallery
