/*
 * Shows a row's items as tiles in a strip inside a table cell. The two builders make the table
 * cell and the tile; awakeFromNib() then makes the cell the strip's data source and delegate and
 * starts listening for text size changes. setup() stores the row through the base class, registers
 * the tile nib and refreshes the strip, whose reload comes back through numberOfItemsInSection()
 * and cellForItemAt(). The row is the shared state: sizes, items and the tap block are read from
 * it at each call, so nothing is copied into the cell.
 */
#include "DORavuZuzodad/rows/NFBCollectionViewTableViewCell.hpp"

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBNibBuilding.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/rows/NFBCollectionViewCell.hpp"
#include "DORavuZuzodad/rows/NFBCollectionViewRow.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace {

constexpr const char* kTableCellNib = "NFBCollectionViewTableViewCell";
constexpr const char* kTileNib = "NFBCollectionViewCell";

// [title over subtitle] above the strip of tiles (a sideways-scrolling flow layout), between
// the margins.
std::vector<std::shared_ptr<pf::UIView>> makeTableCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBCollectionViewTableViewCell>(pf::Rect(0, 0, 320, 100));

    const auto column = nfb::makeTitleStack(6);

    auto layout = std::make_shared<pf::UICollectionViewFlowLayout>();
    layout->scrollDirection = pf::UICollectionViewScrollDirection::horizontal;
    auto strip = pf::UIView::make<pf::UICollectionView>(pf::Rect(0, 0, 290, 50), layout);
    strip->setBackgroundColor(pf::UIColor::clear());
    strip->showsHorizontalScrollIndicator = false;
    // 50 is only the starting height, equal to the row's default tile height;
    // refreshCollectionView() changes the constant through the heightConstraint outlet. The strip
    // holds the constraint, as that outlet is weak.
    auto height = strip->heightAnchor().constraint(50.0);
    strip->addConstraint(height);

    column.stack->addArrangedSubview(strip);
    nfb::pinInsideContent(*cell, column.stack, 8);

    cell->nkTitleLabel = column.title;
    cell->nkSubTitleLabel = column.subtitle;
    cell->collectionView = strip;
    cell->heightConstraint = height;
    return {cell};
}

// [image over title over subtitle], centred, at most the tile's height.
std::vector<std::shared_ptr<pf::UIView>> makeTile(const std::shared_ptr<pf::UIResponder>&) {
    auto tile = pf::UIView::make<NFBCollectionViewCell>(pf::Rect(0, 0, 50, 50));
    const auto& content = tile->contentView();

    auto column = nfb::makeStack(pf::UILayoutConstraintAxis::vertical, 2, pf::UIStackViewAlignment::center);
    column->setTranslatesAutoresizingMaskIntoConstraints(false);
    const auto image = nfb::makeSizedImageView(30);
    auto title = pf::UIView::make<pf::UILabel>();
    title->setTextAlignment(pf::NSTextAlignment::center);
    // An upper bound, not a fixed width: a short text keeps its natural width and a long one stops
    // at 200 points.
    auto titleWidth = title->widthAnchor().constraintLessThanOrEqualToConstant(200);
    title->addConstraint(titleWidth);
    auto subtitle = pf::UIView::make<pf::UILabel>();
    subtitle->setTextAlignment(pf::NSTextAlignment::center);
    auto subtitleWidth = subtitle->widthAnchor().constraintLessThanOrEqualToConstant(200);
    subtitle->addConstraint(subtitleWidth);
    for (const auto& view : std::vector<std::shared_ptr<pf::UIView>>{image.view, title, subtitle}) {
        column->addArrangedSubview(view);
    }
    content->addSubview(column);
    // Keeps the centred column from growing past the tile. cellForItemAt() replaces the 50 with
    // the row's tile height, for example 80 for tiles of 60 × 80.
    auto maxHeight = column->heightAnchor().constraintLessThanOrEqualToConstant(50);
    content->addConstraints({
        column->centerXAnchor().constraint(content->centerXAnchor()),
        column->centerYAnchor().constraint(content->centerYAnchor()),
        maxHeight,
    });

    tile->imageView = image.view;
    tile->imageWidthConstraint = image.width;
    tile->imageHeightConstraint = image.height;
    tile->titleLabel = title;
    tile->titleWidthConstraint = titleWidth;
    tile->subtitleLabel = subtitle;
    tile->subtitleWidthConstraint = subtitleWidth;
    tile->maxCellHeightConstraint = maxHeight;
    return {tile};
}

// An attribute without a colour leaves the label's present colour alone. The font is asked for
// again at each fill, which is how a reload after a text size change reaches the labels.
void fill(pf::UILabel& label, const std::optional<std::string>& text, const NFBTextAttribute& attribute) {
    nk::setNkText(label, text);
    if (attribute.color) {
        label.setTextColor(*attribute.color);
    }
    label.setFont(attribute.preferredFont());
}

}  // namespace

NFBCollectionViewTableViewCell::~NFBCollectionViewTableViewCell() = default;

void NFBCollectionViewTableViewCell::registerNibs() {
    nfb::registerLibraryNib(kTableCellNib, makeTableCell);
    nfb::registerLibraryNib(kTileNib, makeTile);
}

void NFBCollectionViewTableViewCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    initCollectionView();
    // The block holds the cell weakly, since a strong capture would let the registered observer
    // keep the cell alive. A notification that arrives after the cell is gone does nothing.
    std::weak_ptr<NFBCollectionViewTableViewCell> weakSelf =
        std::dynamic_pointer_cast<NFBCollectionViewTableViewCell>(shared_from_this());
    m_contentSizeToken = pf::NotificationCenter::defaultCenter()->addObserver(
        std::weak_ptr<const void>(weakSelf), pf::kContentSizeCategoryDidChangeNotification,
        [weakSelf](const pf::Notification&) {
            if (auto self = weakSelf.lock()) {
                self->changeInPreferredContentSize();
            }
        });
}

// A nib without a strip passes quietly here; the error is raised at the first set-up, by
// requiredCollectionView().
void NFBCollectionViewTableViewCell::initCollectionView() {
    auto strip = collectionView.lock();
    if (!strip) {
        return;
    }
    auto self = std::dynamic_pointer_cast<NFBCollectionViewTableViewCell>(shared_from_this());
    strip->setDataSource(self);
    strip->setDelegate(self);
}

std::shared_ptr<pf::UICollectionView> NFBCollectionViewTableViewCell::requiredCollectionView() const {
    auto strip = collectionView.lock();
    if (!strip) {
        pf::fatal("NFBCollectionViewTableViewCell: the nib connects no collectionView");
    }
    return strip;
}

// Null until a set-up has stored a row, and also when the stored row is of another class, so
// callers that can run early must check it.
std::shared_ptr<NFBCollectionViewRow> NFBCollectionViewTableViewCell::collectionRow() const {
    return std::dynamic_pointer_cast<NFBCollectionViewRow>(currentAssociatedRow);
}

void NFBCollectionViewTableViewCell::setup(const std::shared_ptr<NFBRow>& row,
                                           const std::shared_ptr<NFBStandardTableViewController>& controller,
                                           bool isEditing) {
    // Must run before refreshCollectionView(), which reads the row back from the base class and
    // not from this argument.
    NFBCell::setup(row, controller, isEditing);
    auto collection = std::dynamic_pointer_cast<NFBCollectionViewRow>(row);
    if (!collection) {
        pf::fatal("NFBCollectionViewTableViewCell: set up with a row that is not an NFBCollectionViewRow");
    }
    auto strip = requiredCollectionView();
    const std::string tileName = collection->collectionCellXibName();
    // Registered before the reload because cellForItemAt() dequeues under this name, and at each
    // set-up because a reused cell may get a row with another tile nib.
    strip->registerNib(DORavuZuzodadNib(tileName), tileName);
    refreshCollectionView();
    auto self = std::dynamic_pointer_cast<NFBCollectionViewTableViewCell>(shared_from_this());
    // The block holds the cell strongly but looks the strip up again when it runs. The reload asks
    // for the row at that moment, so if the cell has been set up anew meanwhile, the newer row is
    // shown.
    pf::post([self] {
        if (auto strip = self->collectionView.lock()) {
            strip->reloadData();
            strip->collectionViewLayout()->invalidateLayout();
        }
    });
}

void NFBCollectionViewTableViewCell::changeInPreferredContentSize() {
    // refreshCollectionView() uses the row without a check, so a notification before the first
    // set-up has to stop here.
    if (collectionRow()) {
        refreshCollectionView();
    }
}

// Needs a stored row. With a layout that is not a flow layout, the tile size, strip height and
// spacing are not applied and heightConstraint may be missing; the tiles are only reloaded.
void NFBCollectionViewTableViewCell::refreshCollectionView() {
    auto row = collectionRow();
    auto strip = requiredCollectionView();
    const pf::Size tile = row->cellLayout.cellSize();
    if (auto flow =
            std::dynamic_pointer_cast<pf::UICollectionViewFlowLayout>(strip->collectionViewLayout())) {
        auto height = heightConstraint.lock();
        if (!height) {
            pf::fatal("NFBCollectionViewTableViewCell: the nib connects no heightConstraint");
        }
        flow->itemSize = tile;
        // The strip is exactly one tile high, so a sideways flow puts one tile in each column and
        // the line spacing becomes the visible gap. Tiles of 80 × 60 with minInterspace 10 give a
        // strip 60 high and tiles that begin 90 points apart.
        height->setConstant(tile.height);
        flow->minimumInteritemSpacing = row->minInterspace;
        flow->minimumLineSpacing = row->minInterspace;
        flow->invalidateLayout();
        pf::trace("did Refresh");
    }
    strip->reloadData();
}

pf::CGFloat NFBCollectionViewTableViewCell::estimatedCellHeight() {
    std::vector<pf::CGFloat> heights;
    if (auto row = collectionRow()) {
        if (row->imageAttribute && row->imageAttribute->imageSize) {
            heights.push_back(row->imageAttribute->imageSize->height);
        }
        if (auto estimate = row->cellLayout.estimatedHeight()) {
            heights.push_back(*estimate);
        }
    }
    // Besides giving 0 for no known height, this return protects the sum below: size() is
    // unsigned, and size() - 1 would wrap round for an empty list.
    if (heights.empty()) {
        return 0;
    }
    pf::CGFloat spacing = 0;
    // The gap comes from the stack that directly holds the title; without a title, or with another
    // kind of superview, it stays 0.
    if (nkTitleLabel) {
        if (auto stack = std::dynamic_pointer_cast<pf::UIStackView>(nkTitleLabel->superview())) {
            spacing = stack->spacing();
        }
    }
    pf::CGFloat sum = 0;
    for (pf::CGFloat height : heights) {
        sum += height;
    }
    // There is one gap fewer than there are heights: 30 and 50 with spacing 6 give 30 + 50 + 1 × 6
    // = 86, while a single height of 30 gives 30.
    return sum + static_cast<pf::CGFloat>(heights.size() - 1) * spacing;
}

// Requires a stored row with content, as holds for index paths the strip got from
// numberOfItemsInSection(). An item index past the end makes at() throw.
std::shared_ptr<NFBSimpleObject> NFBCollectionViewTableViewCell::objectAtIndexPath(
    const pf::IndexPath& indexPath) const {
    return collectionRow()->content->at(static_cast<std::size_t>(indexPath.item()));
}

long NFBCollectionViewTableViewCell::numberOfItemsInSection(pf::UICollectionView&, long) {
    auto row = collectionRow();
    // A row never filled shows no tiles.
    return row && row->content ? static_cast<long>(row->content->size()) : 0;
}

std::shared_ptr<pf::UICollectionViewCell> NFBCollectionViewTableViewCell::cellForItemAt(
    pf::UICollectionView& strip, const pf::IndexPath& indexPath) {
    auto row = collectionRow();
    auto object = objectAtIndexPath(indexPath);
    auto tile = strip.dequeueReusableCell<NFBCollectionViewCell>(row->collectionCellXibName(), indexPath);
    // Written for an item without an identifier too, so a reused tile does not keep the one of its
    // former item.
    tile->accessibilityIdentifier = object->nfbAccessibilityId.value_or("");
    const auto& theme = *NFBTheme::shared()->rowTheme;
    if (auto label = tile->titleLabel.lock()) {
        fill(*label, object->title, *theme.titleTextAttribute);
    }
    if (auto label = tile->subtitleLabel.lock()) {
        fill(*label, object->subtitle, *theme.subtitleTextAttribute);
    }
    const pf::CGFloat tileHeight = row->cellLayout.cellSize().height;
    if (auto maxHeight = tile->maxCellHeightConstraint.lock()) {
        maxHeight->setConstant(tileHeight);
    }
    if (auto image = tile->imageView.lock()) {
        // The main colour is the fallback: it stands for a row without an image attribute and
        // replaces the tint a reused tile had, while an attribute overrides it further down.
        image->setTintColor(nk::main());
        nk::setNkImage(*image, object->image);
        if (object->imageUrl) {
            nk::nkLoad(*image, object->imageUrl);
        }
        const auto& width = tile->imageWidthConstraint;
        const auto& height = tile->imageHeightConstraint;
        if (const auto& attribute = row->imageAttribute) {
            if (attribute->imageSize) {
                if (width) {
                    width->setConstant(attribute->imageSize->width);
                    // A reused tile may have had its size constraints switched off by the else
                    // branch below, so setting the constant alone would not size the image.
                    width->setActive(true);
                }
                if (height) {
                    height->setConstant(attribute->imageSize->height);
                    height->setActive(true);
                }
            }
            image->setContentMode(attribute->imageContentMode);
            image->setTintColor(attribute->tintColor);
            image->setBackgroundColor(attribute->imageBackgroundColor);
        } else {
            if (width) {
                width->setActive(false);
            }
            if (height) {
                height->setActive(false);
            }
        }
    }
    return tile;
}

void NFBCollectionViewTableViewCell::didSelectItemAt(pf::UICollectionView&, const pf::IndexPath& indexPath) {
    auto row = collectionRow();
    if (row && row->collectionSelectionBlock) {
        // Calls a copy, so the running function stays alive even if it replaces the row's
        // collectionSelectionBlock; the local row pointer likewise keeps the row until the call
        // returns.
        auto block = row->collectionSelectionBlock;
        block(indexPath, objectAtIndexPath(indexPath));
    }
}
