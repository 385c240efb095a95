/*
 * Builds the suggestion bar and its two kinds of suggestion view in code and offers them through
 * the nib lookup. Registration ties each nib name to a maker function; a loader registers, finds
 * the nib by name, instantiates it and takes the first view. The makers ignore the owner they are
 * given and connect the outlets on the view they return, so a loaded view is complete without any
 * wiring by the owner.
 */
#include "DORavuZuzodad/suggest/NFBSuggestResources.hpp"

#include <string>
#include <utility>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/suggest/NFBExtensionPredictionView.hpp"
#include "DORavuZuzodad/suggest/NFBKeyPredictionView.hpp"
#include "DORavuZuzodad/suggest/NFBPredictableAccessoryView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace nfb {

namespace {

// Fixes the view to all four sides of its container. The trailing and bottom constraints run from
// the view to the container, so positive insets shrink the view on every side: the bar's row gets
// 44 - 4 - 4 = 36 points of height. The view must already be a subview of the container, since the
// constraints are added there.
void pin(pf::UIView& container, const std::shared_ptr<pf::UIView>& view, pf::EdgeInsets insets) {
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    container.addConstraints({
        view->leadingAnchor().constraint(container.leadingAnchor(), insets.left),
        container.trailingAnchor().constraint(view->trailingAnchor(), insets.right),
        view->topAnchor().constraint(container.topAnchor(), insets.top),
        container.bottomAnchor().constraint(view->bottomAnchor(), insets.bottom),
    });
}

// The bar: a keyboard-style input view 44 points high holding one row of suggestion views of
// equal width, with a small margin around the row.
std::vector<std::shared_ptr<pf::UIView>> makeAccessoryView(const std::shared_ptr<pf::UIResponder>&) {
    auto bar = pf::UIView::make<NFBPredictableAccessoryView>(pf::Rect{0, 0, 375, 44},
                                                             pf::UIInputView::Style::keyboard);
    bar->addConstraint(bar->heightAnchor().constraint(44));
    auto stack = pf::UIView::make<pf::UIStackView>();
    stack->setAxis(pf::UILayoutConstraintAxis::horizontal);
    stack->setAlignment(pf::UIStackViewAlignment::fill);
    // Equal widths are shared among the arranged views, so fewer suggestions make each one wider.
    stack->setDistribution(pf::UIStackViewDistribution::fillEqually);
    bar->addSubview(stack);
    pin(*bar, stack, {4, 4, 4, 4});
    bar->stackView = stack;
    return {bar};
}

// A suggestion view: its text centred on one line, with a little room around it.
template <class View>
std::vector<std::shared_ptr<pf::UIView>> makePredictionView(const std::shared_ptr<pf::UIResponder>&) {
    // The frame is only a starting size; inside the bar's row the stack view sets the real one.
    auto view = pf::UIView::make<View>(pf::Rect{0, 0, 100, 36}, pf::UIInputView::Style::default_);
    auto label = pf::UIView::make<pf::UILabel>();
    label->setFont(pf::UIFont::system(16));
    label->setTextAlignment(pf::NSTextAlignment::center);
    label->setNumberOfLines(1);
    view->addSubview(label);
    pin(*view, label, {6, 8, 6, 8});
    view->textLabel = label;
    return {view};
}

}  // namespace

void registerSuggestResources() {
    registerLibraryNib(kNFBPredictableAccessoryViewNibName, makeAccessoryView);
    registerLibraryNib(kNFBKeyPredictionViewNibName, makePredictionView<NFBKeyPredictionView>);
    registerLibraryNib(kNFBExtensionPredictionViewNibName, makePredictionView<NFBExtensionPredictionView>);
}

std::shared_ptr<pf::UIView> firstViewOfSuggestNib(std::string_view name,
                                                  const std::shared_ptr<pf::UIResponder>& owner) {
    registerSuggestResources();
    auto nib = pf::UINib::named(name, DORavuZuzodadBundle(), pf::LookupPolicy::libraryOnly);
    if (!nib) {
        return nullptr;
    }
    auto views = nib->instantiate(owner);
    return views.empty() ? nullptr : views.front();
}

std::shared_ptr<NFBPredictableAccessoryView> loadPredictableAccessoryView(
    const std::shared_ptr<pf::UIResponder>& owner) {
    // The cast passes null through, so a caller can't tell a missing nib from a first view of
    // another class.
    return std::dynamic_pointer_cast<NFBPredictableAccessoryView>(
        firstViewOfSuggestNib(kNFBPredictableAccessoryViewNibName, owner));
}

}  // namespace nfb
