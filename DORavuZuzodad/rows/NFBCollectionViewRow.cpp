/*
 * Fills a collection row and answers the two names its display depends on: the table cell's
 * identifier and the tile's nib name. Both constructors register the library's nibs through the
 * default one.
 */
#include "DORavuZuzodad/rows/NFBCollectionViewRow.hpp"

#include "DORavuZuzodad/rows/NFBCollectionViewTableViewCell.hpp"

NFBCollectionViewRow::NFBCollectionViewRow() {
    NFBCollectionViewTableViewCell::registerNibs();
}

NFBCollectionViewRow::NFBCollectionViewRow(std::optional<std::string> title,
                                           std::optional<std::string> subtitle,
                                           std::vector<std::shared_ptr<NFBSimpleObject>> content,
                                           NFBCollectionViewCellLayout cellLayout,
                                           std::shared_ptr<NFBImageAttribute> cellImageAttribute,
                                           CollectionSelectionBlock collectionSelectionBlock)
    : NFBCollectionViewRow() {
    // The parameters hide the fields of the same name, hence this->. An empty vector still sets
    // content, but it gives zero tiles just as unset content does.
    this->title = std::move(title);
    this->subtitle = std::move(subtitle);
    this->content = std::move(content);
    this->cellLayout = cellLayout;
    imageAttribute = std::move(cellImageAttribute);
    this->collectionSelectionBlock = std::move(collectionSelectionBlock);
}

std::string NFBCollectionViewRow::nkfIdentifier() const {
    return "NFBCollectionViewTableViewCell";
}

// The table cell registers and dequeues tiles under this one name, so an override must give the
// same answer to both calls.
std::string NFBCollectionViewRow::collectionCellXibName() const {
    return customCollectionCellXibName.value_or("NFBCollectionViewCell");
}
