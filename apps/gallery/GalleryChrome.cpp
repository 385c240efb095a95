#include "apps/gallery/GalleryChrome.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIPageControl.hpp"
#include "platform/ui/controllers/UISearchBar.hpp"
#include "platform/ui/controllers/UISearchController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

namespace gallery {

namespace {

constexpr pf::CGFloat kBarMargin = 8;
constexpr pf::CGFloat kItemGap = 12;

void removeChrome(pf::UIView& view) {
    for (const auto& child : std::vector(view.subviews())) {
        if (child->accessibilityIdentifier == kChromeIdentifier ||
            child->accessibilityIdentifier == kTruncatingChromeIdentifier) {
            child->removeFromSuperview();
        }
    }
}

template <class T = pf::UIView>
std::shared_ptr<T> chromeView(pf::UIView& parent, const pf::Rect& frame) {
    auto view = pf::UIView::make<T>(frame);
    view->accessibilityIdentifier = kChromeIdentifier;
    view->setUserInteractionEnabled(false);
    parent.addSubview(view);
    return view;
}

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

std::string systemItemTitle(pf::UIBarButtonSystemItem item) {
    switch (item) {
        case pf::UIBarButtonSystemItem::done:
            return "Done";
        case pf::UIBarButtonSystemItem::cancel:
            return "Cancel";
        case pf::UIBarButtonSystemItem::edit:
            return "Edit";
        case pf::UIBarButtonSystemItem::save:
            return "Save";
        case pf::UIBarButtonSystemItem::add:
            return "+";
        case pf::UIBarButtonSystemItem::stop:
            return "\u2715";
        case pf::UIBarButtonSystemItem::flexibleSpace:
        case pf::UIBarButtonSystemItem::fixedSpace:
            return "";
    }
    return "";
}

// Lays the items out from one side of the bar; the room they take.
pf::CGFloat addItems(pf::UINavigationBar& bar, const std::vector<std::shared_ptr<pf::UIBarButtonItem>>& items,
                     bool fromRight, pf::CGFloat start) {
    const pf::CGFloat height = bar.bounds().height();
    pf::CGFloat used = start;
    for (const auto& item : items) {
        if (!item) {
            continue;
        }
        const pf::UIColor tint = item->tintColor.value_or(bar.tintColor());
        const pf::UIColor colour = item->isEnabled() ? tint : pf::UIColor::withWhite(0.7);
        if (item->image()) {
            const pf::CGFloat side = 24;
            const pf::CGFloat x = fromRight ? bar.bounds().width() - used - side : used;
            auto view = chromeView<pf::UIImageView>(bar, {x, (height - side) / 2, side, side});
            // Bar button images draw as templates in the item's colour.
            const auto& image = *item->image();
            view->setImage(image.renderingMode() == pf::UIImageRenderingMode::alwaysOriginal
                               ? image
                               : image.withRenderingMode(pf::UIImageRenderingMode::alwaysTemplate));
            view->setTintColor(colour);
            view->setContentMode(pf::UIViewContentMode::scaleAspectFit);
            used += side + kItemGap;
            continue;
        }
        std::string text = item->title().value_or("");
        pf::UIFont font = item->style() == pf::UIBarButtonItemStyle::done ? pf::UIFont::boldSystem(17)
                                                                          : pf::UIFont::system(17);
        if (item->systemItem()) {
            text = systemItemTitle(*item->systemItem());
            if (*item->systemItem() == pf::UIBarButtonSystemItem::add) {
                font = pf::UIFont::system(26);
            } else if (*item->systemItem() == pf::UIBarButtonSystemItem::done) {
                font = pf::UIFont::boldSystem(17);
            }
        }
        if (text.empty()) {
            continue;
        }
        const pf::CGFloat width = textWidth(text, font);
        const pf::CGFloat x = fromRight ? bar.bounds().width() - used - width : used;
        chromeLabel(bar, text, font, colour, {x, 0, width, height});
        used += width + kItemGap;
    }
    return used;
}

void addBarChrome(pf::UINavigationController& navigation) {
    auto& bar = *navigation.navigationBar();
    removeChrome(bar);
    if (bar.isHidden()) {
        return;
    }
    const pf::Rect bounds = bar.bounds();
    // The bar's background reaches up under the status bar.
    const pf::CGFloat above = std::max<pf::CGFloat>(0, bar.frame().minY());
    auto item = bar.topItem();
    const pf::CGFloat below = item && item->searchController ? pf::UINavigationBar::kSearchFieldHeight : 0;
    const auto image = bar.backgroundImage(pf::UIBarMetrics::default_);
    if (!image) {
        auto background = chromeView(bar, {0, -above, bounds.width(), bounds.height() + above + below});
        background->setBackgroundColor(bar.barTintColor.value_or(pf::UIColor::withWhite(0.97)));
    } else if (!image->isEmpty()) {
        auto background =
            chromeView<pf::UIImageView>(bar, {0, -above, bounds.width(), bounds.height() + above});
        background->setImage(image);
        background->setContentMode(pf::UIViewContentMode::scaleToFill);
    }
    if (!bar.shadowImage) {
        chromeView(bar, {0, bounds.height() + below - 0.5, bounds.width(), 0.5})
            ->setBackgroundColor(pf::UIColor::withWhite(0.7));
    }

    if (!item) {
        return;
    }
    std::vector<std::shared_ptr<pf::UIBarButtonItem>> left = item->leftBarButtonItems;
    const auto& stack = navigation.viewControllers();
    if (left.empty() && stack.size() > 1 && !item->hidesBackButton) {
        const auto& previous = stack[stack.size() - 2]->navigationItem();
        std::string back = previous->backBarButtonItem && previous->backBarButtonItem->title()
                               ? *previous->backBarButtonItem->title()
                               : previous->title.value_or("Back");
        if (!back.empty()) {
            left.push_back(std::make_shared<pf::UIBarButtonItem>(
                "\u2039 " + back, pf::UIBarButtonItemStyle::plain, nullptr, std::nullopt));
        }
    }
    const pf::CGFloat leftRoom = addItems(bar, left, false, kBarMargin);
    const pf::CGFloat rightRoom = addItems(bar, item->rightBarButtonItems, true, kBarMargin);
    if (item->title && !item->title->empty() && !item->titleView) {
        const pf::CGFloat side = std::max(leftRoom, rightRoom);
        const pf::UIColor colour = bar.titleTextAttributes.foregroundColor.value_or(pf::UIColor::black());
        auto title =
            chromeLabel(bar, *item->title, pf::UIFont::boldSystem(17), colour,
                        {side, 0, std::max<pf::CGFloat>(0, bounds.width() - 2 * side), bounds.height()});
        title->setTextAlignment(pf::NSTextAlignment::center);
        title->accessibilityIdentifier = kTruncatingChromeIdentifier;
    }
    if (item->searchController) {
        const auto& search = item->searchController->searchBar();
        auto field = chromeView(bar, {kBarMargin, bounds.height() + 6, bounds.width() - 2 * kBarMargin, 36});
        field->setBackgroundColor(pf::UIColor::withWhite(0.9));
        field->layer()->setCornerRadius(10);
        const std::string text =
            search->text().empty() ? search->placeholder.value_or("Search") : search->text();
        chromeLabel(*field, "\u2315 " + text, pf::UIFont::system(17),
                    search->text().empty() ? pf::UIColor::withWhite(0.45) : pf::UIColor::black(),
                    {10, 0, bounds.width() - 2 * kBarMargin - 20, 36});
    }
}

void addCellChrome(pf::UITableViewCell& cell) {
    removeChrome(cell);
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
}

}  // namespace gallery
