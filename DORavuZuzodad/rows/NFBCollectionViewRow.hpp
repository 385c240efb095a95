// A form row that shows its items as a strip of equal tiles in a collection view inside one
// table cell, each tile with the item's image, title and subtitle. The row fixes the tile size
// (50 × 50 points by default) and the spacing between tiles; a tap on a tile calls
// collectionSelectionBlock with its index path and item. The tiles draw their image with the
// row's inherited imageAttribute.
//
// Its cell is an NFBCollectionViewTableViewCell from the nib "NFBCollectionViewTableViewCell";
// the tiles come from "NFBCollectionViewCell" or the host nib customCollectionCellXibName.
// Creating a row registers the library's two nibs. Changes show at the cell's next set-up.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/values/NFBSimpleObject.hpp"

// How tiles are sized: every tile has one fixed size.
class NFBCollectionViewCellLayout {
public:
    static NFBCollectionViewCellLayout fixe(pf::Size cellSize) {
        return NFBCollectionViewCellLayout(cellSize);
    }

    const pf::Size& cellSize() const { return m_cellSize; }
    // No estimate for a fixed size.
    std::optional<pf::CGFloat> estimatedHeight() const { return std::nullopt; }

    bool operator==(const NFBCollectionViewCellLayout&) const = default;

private:
    explicit NFBCollectionViewCellLayout(pf::Size cellSize) : m_cellSize(cellSize) {}

    pf::Size m_cellSize;
};

class NFBCollectionViewRow : public NFBRow {
public:
    using CollectionSelectionBlock =
        std::function<void(const pf::IndexPath& indexPath, const std::shared_ptr<NFBSimpleObject>& object)>;

    // No content, 50 × 50 tiles without spacing, the library's tile nib.
    NFBCollectionViewRow();
    // init(title:subtitle:content:cellLayout:cellImageAttribute:collectionSelectionBlock:).
    NFBCollectionViewRow(std::optional<std::string> title, std::optional<std::string> subtitle,
                         std::vector<std::shared_ptr<NFBSimpleObject>> content,
                         NFBCollectionViewCellLayout cellLayout,
                         std::shared_ptr<NFBImageAttribute> cellImageAttribute,
                         CollectionSelectionBlock collectionSelectionBlock);

    // The items, one tile each, in order.
    std::optional<std::vector<std::shared_ptr<NFBSimpleObject>>> content;
    CollectionSelectionBlock collectionSelectionBlock;
    NFBCollectionViewCellLayout cellLayout = NFBCollectionViewCellLayout::fixe({50, 50});
    // Between tiles of a line and between lines.
    pf::CGFloat minInterspace = 0;
    // A host nib for the tiles (it must hold an NFBCollectionViewCell).
    std::optional<std::string> customCollectionCellXibName;

    // "NFBCollectionViewTableViewCell".
    std::string nkfIdentifier() const override;
    // The tiles' nib name and reuse identifier: the custom one, else "NFBCollectionViewCell".
    virtual std::string collectionCellXibName() const;
};
