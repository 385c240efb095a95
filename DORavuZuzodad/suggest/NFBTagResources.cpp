/*
 * Builds in code the view trees of the tag picker's cell and section header, and registers their
 * factories on a collection view. Registration makes no view yet: each later call of a factory
 * wraps a builder function in a new nib, instantiates it and passes on the first view once its
 * class has been checked. The builders ignore the owner they receive and keep no state, so two
 * views made here share no subviews. They fill the label, button and highlight members by hand, as
 * outlet connections would.
 */
#include "DORavuZuzodad/suggest/NFBTagResources.hpp"

#include "DORavuZuzodad/suggest/NFBTagCell.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerSectionHeaderView.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace nfb {

namespace {

// The trailing and bottom constraints run from the container to the view, so that all four insets
// count as positive distances inwards. The view must already be a subview of the container,
// because the container holds the constraints.
void tagResourcesPin(pf::UIView& container, const std::shared_ptr<pf::UIView>& view, pf::EdgeInsets insets) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    container.addConstraints({
        view->leadingAnchor().constraint(container.leadingAnchor(), insets.left),
        container.trailingAnchor().constraint(view->trailingAnchor(), insets.right),
        view->topAnchor().constraint(container.topAnchor(), insets.top),
        container.bottomAnchor().constraint(view->bottomAnchor(), insets.bottom),
    });
}

std::vector<std::shared_ptr<pf::UIView>> makeTagCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = pf::UIView::make<NFBTagCell>(pf::Rect{0, 0, 120, 34});
    auto content = cell->contentView();
    auto highlight = pf::UIView::make();
    // Added before the row of labels, so it lies behind them and does not cover the text.
    content->addSubview(highlight);
    tagResourcesPin(*content, highlight, {0, 0, 0, 0});

    auto plus = pf::UIView::make<pf::UILabel>();
    plus->setText("+");
    plus->setFont(pf::UIFont::boldSystem(15));
    auto name = pf::UIView::make<pf::UILabel>();
    name->setFont(pf::UIFont::system(15));
    name->setNumberOfLines(1);
    auto row = pf::UIView::make<pf::UIStackView>();
    row->setAxis(pf::UILayoutConstraintAxis::horizontal);
    row->setAlignment(pf::UIStackViewAlignment::center);
    row->setSpacing(4);
    row->addArrangedSubview(plus);
    row->addArrangedSubview(name);
    content->addSubview(row);
    // Insets read top, left, bottom, right. A row 18 points high therefore gives a content height
    // of 6 + 18 + 6 = 30, whatever the starting frame says.
    tagResourcesPin(*content, row, {6, 8, 6, 8});

    cell->plusLabel = plus;
    cell->nameLabel = name;
    cell->highlightView = highlight;
    return {cell};
}

std::vector<std::shared_ptr<pf::UIView>> makeHeader(const std::shared_ptr<pf::UIResponder>&) {
    auto header = pf::UIView::make<NFBTagPickerSectionHeaderView>(pf::Rect{0, 0, 320, 40});
    auto title = pf::UIView::make<pf::UILabel>();
    title->setFont(pf::UIFont::boldSystem(15));
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto button = pf::UIView::make<pf::UIButton>();
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    header->addSubview(title);
    header->addSubview(button);
    // These constraints fix sides and vertical centres only, so the header's height does not
    // follow from its labels and must come from its frame.
    header->addConstraints({
        title->leadingAnchor().constraint(header->leadingAnchor(), 16),
        title->centerYAnchor().constraint(header->centerYAnchor()),
        header->trailingAnchor().constraint(button->trailingAnchor(), 16),
        button->centerYAnchor().constraint(header->centerYAnchor()),
    });
    header->titleLabel = title;
    header->button = button;
    return {header};
}

// The first view of a nib made from `factory`, as a T; a factory that makes another kind of
// view is a programming error.
template <class T>
std::shared_ptr<T> instantiate(const char* name, const pf::UINib::Factory& factory) {
    auto views = pf::UINib(name, factory).instantiate();
    // A nib without views and a first view of another class both end as null here, so one check
    // covers both.
    auto view = views.empty() ? nullptr : std::dynamic_pointer_cast<T>(views.front());
    if (!view) {
        pf::fatal(std::string("the prototype \"") + name + "\" made another kind of view");
    }
    return view;
}

}  // namespace

pf::UICollectionView::CellFactory tagCellPrototype() {
    return [] { return instantiate<NFBTagCell>(kNFBTagCellReuseIdentifier, makeTagCell); };
}

pf::UICollectionView::SupplementaryFactory tagSectionHeaderPrototype() {
    return [] {
        return instantiate<NFBTagPickerSectionHeaderView>(kNFBTagPickerHeaderReuseIdentifier, makeHeader);
    };
}

void registerTagPrototypes(pf::UICollectionView& collectionView) {
    collectionView.registerCell(kNFBTagCellReuseIdentifier, tagCellPrototype());
    collectionView.registerSupplementary(pf::UICollectionElementKindSectionHeader,
                                         kNFBTagPickerHeaderReuseIdentifier, tagSectionHeaderPrototype());
}

}  // namespace nfb
