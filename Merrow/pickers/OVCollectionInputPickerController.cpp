/*
 * Shows the filtered choices as a horizontal row of picture cells and sends the tapped one as the
 * answer. controller() stores the full list, and each load or change of search text goes through
 * updateUI(), which derives the shown list from it, sets the empty-state label and reloads the
 * collection. The item count, the cells and the taps all index that filtered list, so it may only
 * change together with a reload. The kind of text in a choice's title decides how its cell is
 * filled.
 */
#include "Merrow/pickers/OVCollectionInputPickerController.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/chatinputs/InputPickerStoryboard.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/content/OVStringType.hpp"
#include "Merrow/pickers/OVCollectionViewCell.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace {

// The scene's prototype cell "Cell": the picture over the title and the subtitle.
std::shared_ptr<pf::UICollectionViewCell> makePrototypeCell() {
    // The frames stack without overlapping inside the 140 points: picture 0 to 96, title 98 to
    // 120, subtitle 120 to 138.
    auto cell = std::make_shared<OVCollectionViewCell>();
    cell->setFrame(pf::Rect{0, 0, 120, 140});
    auto content = cell->contentView();
    cell->imageView = pf::UIView::make<OVAnimatedImageView>(pf::Rect{0, 0, 120, 96});
    cell->imageView->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    cell->titleLabel = pf::UIView::make<pf::UILabel>(pf::Rect{0, 98, 120, 22});
    cell->subtitleLabel = pf::UIView::make<pf::UILabel>(pf::Rect{0, 120, 120, 18});
    cell->titleLabel->setTextAlignment(pf::NSTextAlignment::center);
    cell->subtitleLabel->setTextAlignment(pf::NSTextAlignment::center);
    content->addSubview(cell->imageView);
    content->addSubview(cell->titleLabel);
    content->addSubview(cell->subtitleLabel);
    return cell;
}

// The scene's root view: a horizontal collection 150 points high.
std::shared_ptr<pf::UIView> makeCollectionSceneView(pf::UIViewController&) {
    auto layout = std::make_shared<pf::UICollectionViewFlowLayout>();
    layout->scrollDirection = pf::UICollectionViewScrollDirection::horizontal;
    // The item size equals the prototype cell's frame. With the insets of 5 above and below, 140 +
    // 10 fills the collection's height of 150, which is also what maxHeight() reports, so these
    // numbers have to change together.
    layout->itemSize = pf::Size{120, 140};
    layout->minimumLineSpacing = 8;
    layout->sectionInset = pf::EdgeInsets{5, 8, 5, 8};
    auto collection = pf::UIView::make<pf::UICollectionView>(pf::Rect{0, 0, 375, 150}, layout);
    collection->registerCell(OVCollectionInputPickerController::kCellId, makePrototypeCell);
    return collection;
}

pf::TextAttributes attributes(pf::UIFont::TextStyle style, const pf::UIColor& colour) {
    pf::TextAttributes result;
    result.font = pf::UIFont::preferred(style);
    result.foregroundColor = colour;
    return result;
}

}  // namespace

std::shared_ptr<OVCollectionInputPickerController> OVCollectionInputPickerController::controller(
    Items content) {
    // The scene is added first because the picker is then requested by the same id.
    ov::addInputPickerScene(
        kSceneId,
        [] {
            return std::make_shared<OVCollectionInputPickerController>(std::string(kSceneId),
                                                                       ov::MerrowBundle());
        },
        makeCollectionSceneView);
    auto picker = ov::inputPickerController<OVCollectionInputPickerController>(kSceneId);
    // The choices must be in place before the view loads, since viewDidLoad() runs updateUI(),
    // which ends fatally without them.
    picker->orignialContent = std::move(content);
    return picker;
}

void OVCollectionInputPickerController::viewDidLoad() {
    pf::UICollectionViewController::viewDidLoad();
    auto collection = std::static_pointer_cast<pf::UICollectionView>(scrollView());
    collection->setBackgroundColor(pf::UIColor::clear());
    collection->keyboardDismissMode = pf::UIScrollViewKeyboardDismissMode::interactive;
    updateUI();
}

// Hands the drawer the collection itself as the scroll view. The casts back to UICollectionView in
// this class rely on that, so returning another kind of scroll view here would break them.
std::shared_ptr<pf::UIScrollView> OVCollectionInputPickerController::scrollView() {
    auto collection = collectionView();
    if (!collection) {
        pf::fatal("OVCollectionInputPickerController: the view is not a collection view");
    }
    return collection;
}

// Filters and reloads at once, so the choices must already be set when a search text arrives.
void OVCollectionInputPickerController::setCurrentSearch(std::optional<std::string> text) {
    currentSearch = std::move(text);
    updateUI();
}

void OVCollectionInputPickerController::updateUI() {
    if (!orignialContent) {
        pf::fatal("OVCollectionInputPickerController: no choices to show");
    }
    // Filtering starts from the full list each time, not from the last result, so shortening or
    // clearing the search brings choices back. The result is stored before the reload, because the
    // collection then asks for its count and cells from it.
    content = ov::filterChoices(*orignialContent, currentSearch);
    if (emptyViewLabel) {
        if (content.empty()) {
            // The text is rebuilt on each empty result because it depends on the current search;
            // with results the label is only made transparent and keeps its old text.
            emptyViewLabel->setAttributedText(ov::noResultsText(currentSearch));
            emptyViewLabel->setAlpha(1);
        } else {
            emptyViewLabel->setAlpha(0);
        }
    }
    std::static_pointer_cast<pf::UICollectionView>(scrollView())->reloadData();
}

// Cells are reused, so each case below sets or clears both labels and the picture; a field left
// out would show what the previous choice put there.
std::shared_ptr<pf::UICollectionViewCell> OVCollectionInputPickerController::cellForItemAt(
    pf::UICollectionView& collectionView, const pf::IndexPath& indexPath) {
    auto cell = collectionView.dequeueReusableCell<OVCollectionViewCell>(kCellId, indexPath);
    cell->contentView()->setBackgroundColor(pf::UIColor::clear());
    if (cell->imageView) {
        cell->imageView->loadingType = OVImageLoadingType::progressIndicator(nk::main());
    }
    const auto& item = content.at(static_cast<std::size_t>(indexPath.item()));
    // A missing title counts as "" for the identifier and for choosing the case, while the title
    // label below still receives no text at all.
    const std::string title = item->title.value_or("");
    // The option's title names the cell for UI scripts, also when it is a picture's address.
    cell->accessibilityIdentifier = title;
    switch (ov::textType(title)) {
        case OVStringType::plain: {
            // Builds the text in the main colour with the part matching the search in black. A
            // missing text stays missing, so the label is cleared.
            const auto highlight = [&](const std::optional<std::string>& text,
                                       pf::UIFont::TextStyle style) -> std::optional<pf::AttributedString> {
                if (!text) {
                    return std::nullopt;
                }
                return nk::highlightedAttributedString(*text, attributes(style, nk::main()), currentSearch,
                                                       attributes(style, pf::UIColor::black()));
            };
            if (cell->titleLabel) {
                nk::setNkAttributedText(*cell->titleLabel,
                                        highlight(item->title, pf::UIFont::TextStyle::body));
            }
            if (cell->subtitleLabel) {
                nk::setNkAttributedText(*cell->subtitleLabel,
                                        highlight(item->subtitle, pf::UIFont::TextStyle::caption1));
            }
            if (cell->imageView) {
                // The choice's own image is set even when it is null, which removes a reused
                // cell's old picture. Only then is the picture at the address requested, with the
                // same image passed along.
                cell->imageView->setImage(item->image);
                if (item->imageUrl) {
                    nk::setUrlImage(*cell->imageView, item->imageUrl, false, item->image);
                }
            }
            break;
        }
        case OVStringType::imageURL:
        case OVStringType::gifURL: {
            // Here the title is the picture's address, so it is not shown as text and both labels
            // are emptied.
            if (cell->titleLabel) {
                nk::setNkText(*cell->titleLabel, std::nullopt);
            }
            if (cell->subtitleLabel) {
                nk::setNkText(*cell->subtitleLabel, std::nullopt);
            }
            if (cell->imageView) {
                // An address that does not parse shows the placeholder alone.
                auto url = ov::pictureAddress(title);
                const auto placeholder = ov::MerrowImage("default_imagePlaceholder");
                if (url) {
                    cell->imageView->setNKImage(OVImage::urlBased(*url), placeholder);
                } else {
                    cell->imageView->setNKImage(std::nullopt, placeholder);
                }
            }
            break;
        }
        // A web address that is neither an image nor a GIF gets a fixed notice in place of the raw
        // address, with no subtitle or picture.
        case OVStringType::otherWebURL:
            if (cell->titleLabel) {
                nk::setNkText(*cell->titleLabel, std::string("Format not supported"));
            }
            if (cell->subtitleLabel) {
                nk::setNkText(*cell->subtitleLabel, std::nullopt);
            }
            if (cell->imageView) {
                cell->imageView->setImage(std::nullopt);
            }
            break;
    }
    return cell;
}

// Without a closure, or with an empty one, a tap does nothing. The index refers to the filtered
// list: if the search leaves only the third and sixth choices, a tap on item 1 sends the sixth.
// The answer is a list holding that single choice.
void OVCollectionInputPickerController::didSelectItemAt(pf::UICollectionView&,
                                                        const pf::IndexPath& indexPath) {
    if (!sendClosure || !*sendClosure) {
        return;
    }
    const auto& item = content.at(static_cast<std::size_t>(indexPath.item()));
    (*sendClosure)(OVMessageContent(OVMessageContent::MultipleObject{{item}}), {}, nullptr);
}
