/*
 * Makes cell and supplementary-view attributes in shared ownership, and copies them by value.
 */
#include "platform/ui/lists/UICollectionViewLayoutAttributes.hpp"

namespace pf {

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::forCell(
    const IndexPath& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->indexPath = indexPath;
    return attributes;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::forSupplementaryView(
    std::string kind, const IndexPath& indexPath) {
    auto attributes = std::make_shared<UICollectionViewLayoutAttributes>();
    attributes->indexPath = indexPath;
    attributes->representedElementKind = std::move(kind);
    // The kind and this category go together; a cell keeps the field defaults, no kind and the
    // cell category.
    attributes->representedElementCategory = UICollectionElementCategory::supplementaryView;
    return attributes;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewLayoutAttributes::copy() const {
    // Copies as this class, so a subclass with fields of its own has to override copy to keep
    // them.
    return std::make_shared<UICollectionViewLayoutAttributes>(*this);
}

}  // namespace pf
