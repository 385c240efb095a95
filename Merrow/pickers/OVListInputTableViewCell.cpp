/*
 * Builds a choice row in code and dresses it with the theme's images. registerNib files
 * makeListCell under the nib name in the framework's bundle; loading that nib creates the views
 * and connects the outlets, and awakeFromNib then puts the theme's images into them. A chat theme
 * therefore has to be installed before a row is loaded. setHighlighted later works on the same
 * outlets.
 */
#include "Merrow/pickers/OVListInputTableViewCell.hpp"

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// The nib's cell: the background image inset by 8 points sideways and 4 vertically, 44 points
// high, the title over it and the send icon at its end.
std::vector<std::shared_ptr<pf::UIView>> makeListCell(const std::shared_ptr<pf::UIResponder>&) {
    auto cell = std::make_shared<OVListInputTableViewCell>(pf::Rect{0, 0, 320, 52});
    auto content = cell->contentView();
    auto background = pf::UIView::make<pf::UIImageView>(pf::Rect{8, 4, 304, 44});
    auto title = pf::UIView::make<pf::UILabel>(pf::Rect{24, 4, 232, 44});
    auto icon = pf::UIView::make<pf::UIButton>(pf::Rect{264, 10, 32, 32});
    for (const auto& view : std::initializer_list<std::shared_ptr<pf::UIView>>{background, title, icon}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        content->addSubview(view);
    }
    // With its own touches off, a tap on the icon falls through to the row and selects it.
    icon->setUserInteractionEnabled(false);
    // Vertically 4 + 44 + 4 gives the content its 52 points; sideways the title has no fixed width
    // and takes what the icon and the gaps leave.
    pf::NSLayoutConstraint::activate({
        background->topAnchor().constraint(content->topAnchor(), 4),
        background->leadingAnchor().constraint(content->leadingAnchor(), 8),
        content->trailingAnchor().constraint(background->trailingAnchor(), 8),
        content->bottomAnchor().constraint(background->bottomAnchor(), 4),
        background->heightAnchor().constraint(44),
        title->leadingAnchor().constraint(background->leadingAnchor(), 16),
        title->topAnchor().constraint(background->topAnchor()),
        background->bottomAnchor().constraint(title->bottomAnchor()),
        icon->leadingAnchor().constraint(title->trailingAnchor(), 8),
        background->trailingAnchor().constraint(icon->trailingAnchor(), 8),
        icon->centerYAnchor().constraint(background->centerYAnchor()),
        icon->widthAnchor().constraint(32),
        icon->heightAnchor().constraint(32),
    });
    cell->nkTitleLabel = title;
    cell->inputContainer = background;
    cell->button = icon;
    return {cell};
}

}  // namespace

void OVListInputTableViewCell::registerNib() {
    auto bundle = ov::MerrowBundle();
    // Each list calls this when its view loads, so a nib already filed under this name and bundle
    // is left as it is.
    if (!pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle->name(), kNibName)) {
        pf::UINib::registerNib(kNibName, makeListCell, bundle);
    }
}

void OVListInputTableViewCell::awakeFromNib() {
    NFBCell::awakeFromNib();
    setSelectedBackgroundView(pf::UIView::make());
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal("OVListInputTableViewCell: no chat theme with input images is installed");
    }
    // The outlets are weak and rely on the cell's view tree to keep the views alive; a lock gives
    // null for one that was not connected.
    auto icon = button.lock();
    auto background = inputContainer.lock();
    if (!icon || !background) {
        pf::fatal("OVListInputTableViewCell: the outlets button and inputContainer must be connected");
    }
    icon->setImage(appearance->inputAppearance->sendIcon, pf::UIControlState::normal);
    background->setImage(appearance->inputAppearance->inputTextContainer);
}

// The fade takes 0.2 s whatever the second argument says, as it is not read.
void OVListInputTableViewCell::setHighlighted(bool highlighted, bool) {
    const pf::CGFloat alpha = highlighted ? 0.3 : 1.0;
    auto title = nkTitleLabel;
    auto icon = button.lock();
    // The block captures the two views rather than the cell, and skips one that is missing.
    pf::UIView::animate(0.2, [title, icon, alpha] {
        if (title) {
            title->setAlpha(alpha);
        }
        if (icon) {
            icon->setAlpha(alpha);
        }
    });
}
