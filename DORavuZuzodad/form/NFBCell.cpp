/*
 * Fills a reusable table cell from a form row and keeps its error message in step with the row's
 * validation. setup stores the row and the controller, then applies theme, texts, image, selection
 * style, accessory and validation state. The controller is held weakly, so code that reaches it
 * through the cell copes with its absence, and a cast to the editable controller decides what
 * depends on the editing state. Later changes come in through someDataHasChanged, which validates
 * again and lets the table adjust the row's height.
 */
#include "DORavuZuzodad/form/NFBCell.hpp"

#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/Selector.hpp"

namespace {

// A missing text stays missing and does not become an empty string. When the controller is gone,
// the text is formatted without a highlight.
std::optional<pf::AttributedString> formatted(
    const std::optional<std::string>& text, const NFBTextAttribute& attribute,
    const std::weak_ptr<NFBStandardTableViewController>& controller) {
    if (!text) {
        return std::nullopt;
    }
    auto parent = controller.lock();
    return nfb::formatText(*text, attribute, parent ? parent->textToBeHiglightedInCell() : std::nullopt);
}

// A controller that is not editable has no such state and so never counts as read-only.
bool isReadOnly(NFBStandardTableViewController& controller) {
    auto* editable = dynamic_cast<NFBEditableTableViewController*>(&controller);
    return editable != nullptr && editable->state() == NFBStateMode::readOnlyMode();
}

}  // namespace

NFBCell::NFBCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : pf::UITableViewCell(style, std::move(reuseIdentifier)) {}

NFBCell::NFBCell(const pf::Rect& frame) : pf::UITableViewCell(frame) {}

NFBCell::~NFBCell() = default;

// Null both when the controller is gone and when it is not an editable one.
std::shared_ptr<NFBEditableTableViewController> NFBCell::editableParentViewController() const {
    return std::dynamic_pointer_cast<NFBEditableTableViewController>(parentController.lock());
}

// The row is examined again at press time, since its disclosure may have changed after the button
// was made. Without a custom disclosure that has an action, the press does nothing.
void NFBCell::cellDisclosureButtonPressed(pf::UIButton&) {
    if (!currentAssociatedRow || !currentAssociatedRow->cellDisclosureIndicator) {
        return;
    }
    const auto& disclosure = *currentAssociatedRow->cellDisclosureIndicator;
    if (disclosure.kind() == NFBCellDisclosure::Kind::custom && disclosure.actionBlock()) {
        // A copy: the block may replace the row's disclosure.
        auto action = disclosure.actionBlock();
        action();
    }
}

// A row without its own disclosure gets an arrow when it has a selection block, except in the
// read-only state. An explicit disclosure is shown whatever the state.
void NFBCell::setupCellAccessoryType(NFBRow& row, NFBStandardTableViewController& controller) {
    using Accessory = pf::UITableViewCellAccessoryType;
    // An accessory view takes precedence over the accessory type, so a view left from an earlier
    // row has to be cleared for the type to show.
    auto plain = [this](Accessory type) {
        setAccessoryType(type);
        setAccessoryView(nullptr);
    };
    if (!row.cellDisclosureIndicator) {
        if (isReadOnly(controller)) {
            plain(Accessory::none);
        } else {
            plain(row.selectionBlock ? Accessory::disclosureIndicator : Accessory::none);
        }
        return;
    }
    const auto& disclosure = *row.cellDisclosureIndicator;
    switch (disclosure.kind()) {
        case NFBCellDisclosure::Kind::none:
            plain(Accessory::none);
            return;
        case NFBCellDisclosure::Kind::disclosureIndicator:
            plain(Accessory::disclosureIndicator);
            return;
        case NFBCellDisclosure::Kind::detailDisclosureButton:
            plain(Accessory::detailDisclosureButton);
            return;
        case NFBCellDisclosure::Kind::checkmark:
            plain(Accessory::checkmark);
            return;
        case NFBCellDisclosure::Kind::detailButton:
            plain(Accessory::detailButton);
            return;
        case NFBCellDisclosure::Kind::custom:
            break;
    }
    const pf::UIImage image = disclosure.image().value_or(pf::UIImage());
    // With an action, the image becomes a button as tall as the content view; without one, it is a
    // tinted image view of the image's own size.
    if (disclosure.actionBlock()) {
        auto button = pf::UIView::make<pf::UIButton>(
            pf::UIButton::ButtonType::system,
            pf::Rect(0, 0, image.size().width, contentView()->frame().height()));
        button->setImage(image, pf::UIControlState::normal);
        // shared_from_this needs the cell to be owned by a shared_ptr already, so this cannot run
        // from the constructor.
        button->addTarget(shared_from_this(), PF_SELECTOR(NFBCell, cellDisclosureButtonPressed),
                          pf::UIControlEvents::touchUpInside);
        setAccessoryView(button);
    } else {
        auto view = pf::UIView::make<pf::UIImageView>();
        view->setImage(image);
        view->setFrame(pf::Rect(0, 0, image.size().width, image.size().height));
        view->setTintColor(accessoryImageTint());
        setAccessoryView(view);
    }
}

// The first match decides: a current state listed in selectionOutOfScope rules selection out, then
// a selection block allows it, then an explicit disclosure arrow does. A row with a block that
// lists the read-only state is therefore selectable in the other states alone.
pf::UITableViewCellSelectionStyle NFBCell::selectionStyle(NFBRow& row,
                                                          NFBStandardTableViewController& controller) {
    if (auto* editable = dynamic_cast<NFBEditableTableViewController*>(&controller)) {
        for (const auto& mode : row.selectionOutOfScope) {
            if (mode == editable->state()) {
                return pf::UITableViewCellSelectionStyle::none;
            }
        }
    }
    if (row.selectionBlock) {
        return pf::UITableViewCellSelectionStyle::default_;
    }
    if (row.cellDisclosureIndicator &&
        row.cellDisclosureIndicator->kind() == NFBCellDisclosure::Kind::disclosureIndicator) {
        return pf::UITableViewCellSelectionStyle::default_;
    }
    return pf::UITableViewCellSelectionStyle::none;
}

// Formats the text with the row's theme and also stores it in the row, even when the cell has no
// title label. A row must have been set first.
void NFBCell::setTitle(std::optional<std::string> title) {
    if (!currentAssociatedRow) {
        pf::fatal("NFBCell: setTitle before the cell was set up with a row");
    }
    const auto& attribute = *currentAssociatedRow->theme->titleTextAttribute;
    if (nkTitleLabel) {
        nk::setNkAttributedText(*nkTitleLabel, formatted(title, attribute, parentController));
        nkTitleLabel->setTextAlignment(attribute.textAlignment);
    }
    currentAssociatedRow->title = std::move(title);
}

// Changes the label alone; the row's own subtitle is left as it is.
void NFBCell::setSubtitle(std::optional<std::string> subtitle) {
    if (!currentAssociatedRow) {
        pf::fatal("NFBCell: setSubtitle before the cell was set up with a row");
    }
    const auto& attribute = *currentAssociatedRow->theme->subtitleTextAttribute;
    if (nkSubTitleLabel) {
        nk::setNkAttributedText(*nkSubTitleLabel, formatted(subtitle, attribute, parentController));
        nkSubTitleLabel->setTextAlignment(attribute.textAlignment);
    }
}

void NFBCell::setup(const std::shared_ptr<NFBRow>& row,
                    const std::shared_ptr<NFBStandardTableViewController>& controller, bool) {
    // These two come first because the setters and the validation steps below read them, and
    // setTitle ends the program when there is no row.
    currentAssociatedRow = row;
    parentController = controller;
    accessibilityIdentifier = row->nfbCellAccessibilityId.value_or("");
    const auto& theme = *row->theme;
    setBackgroundColor(theme.cellBackgroundColor);
    if (leftContentConstraint) {
        leftContentConstraint->setConstant(theme.leftMargin);
    }
    if (rightContentConstraint) {
        rightContentConstraint->setConstant(theme.rightMargin);
    }
    setTitle(row->title);
    setSubtitle(row->subtitle);
    if (nkImageView) {
        nk::setNkImage(*nkImageView, row->image);
        if (row->imageUrl) {
            nk::nkLoad(*nkImageView, row->imageUrl);
        }
        if (const auto& attribute = row->imageAttribute) {
            if (attribute->imageSize) {
                if (auto width = imageConstraintWidth.lock()) {
                    width->setConstant(attribute->imageSize->width);
                }
                if (auto height = imageConstraintHeight.lock()) {
                    height->setConstant(attribute->imageSize->height);
                }
            }
            nkImageView->setContentMode(attribute->imageContentMode);
            nkImageView->setTintColor(attribute->tintColor);
            nkImageView->setBackgroundColor(attribute->imageBackgroundColor);
            nkImageView->layer()->setCornerRadius(attribute->cornerRadius);
            // Without clipping, the image would be drawn past the rounded corners.
            nkImageView->setClipsToBounds(true);
        }
    }
    UITableViewCell::setSelectionStyle(selectionStyle(*row, *controller));
    setupCellAccessoryType(*row, *controller);
    // Not animated, so that filling a cell starts no update of the table.
    updateValidationState(false);

    const auto& content = contentView();
    // setup can run again on the same cell. Without the removal, old minimum heights would pile up
    // and a larger one would override a smaller new one.
    if (m_heightConstraint) {
        content->removeConstraint(m_heightConstraint);
    }
    m_heightConstraint = content->heightAnchor().constraintGreaterThanOrEqualToConstant(
        NFBTheme::shared()->tableViewTheme->minCellHeight);
    m_heightConstraint->setActive(true);

    if (row->customInsetSeparator) {
        setSeparatorInset(pf::EdgeInsets{0, *row->customInsetSeparator, 0, 0});
    }
}

// Goes through the row's checkValidation, where updateValidationState uses recheckValidation; both
// then show the message the row holds.
void NFBCell::checkValidationState(bool animated) {
    if (currentAssociatedRow) {
        currentAssociatedRow->checkValidation();
    }
    showErrorMessageIfNecessary(animated);
}

void NFBCell::updateValidationState(bool animated) {
    if (currentAssociatedRow) {
        currentAssociatedRow->recheckValidation();
    }
    showErrorMessageIfNecessary(animated);
}

void NFBCell::showErrorMessageIfNecessary(bool animated) {
    const std::optional<std::string> message =
        currentAssociatedRow ? currentAssociatedRow->currentErrorMessage : std::nullopt;
    // Read before the label is overwritten, because the comparison needs the old text. In a cell
    // without an error label, an existing message counts as changed.
    const std::optional<std::string> shown = errorLabel ? errorLabel->text() : std::nullopt;
    const bool changed = message != shown;
    if (errorLabel) {
        nk::setNkText(*errorLabel, message);
        // Zero lines means no limit, so a long message wraps in full.
        errorLabel->setNumberOfLines(0);
    }
    if (animated && changed) {
        if (auto controller = parentController.lock()) {
            auto table = controller->tableView();
            // An empty update pair makes the table measure its rows again, so the cell grows or
            // shrinks with the message without being reloaded.
            table->beginUpdates();
            table->endUpdates();
        }
    }
}

void NFBCell::someDataHasChanged() {
    // The change is recorded only with an editable controller; validation runs either way,
    // animated so that the row's height follows the message.
    if (auto editable = editableParentViewController()) {
        editable->setDataHasChanged(true);
    }
    updateValidationState(true);
}
