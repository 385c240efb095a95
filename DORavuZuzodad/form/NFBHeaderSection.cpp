/*
 * Fills a section header from its section and theme, and forwards accessory taps to the section's
 * block. Each setup() stores the context first, then writes texts, spacing, image and accessory
 * into whichever optional outlets are connected. accessoryButtonPressed() reads that stored
 * context, so a tap on a reused header acts on the section it was last set up for.
 */
#include "DORavuZuzodad/form/NFBHeaderSection.hpp"

#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/form/NFBSectionContext.hpp"
#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/Text.hpp"

namespace {

void style(pf::UILabel& label, const NFBTextAttribute& attribute) {
    label.setTextColor(attribute.color);
    label.setTextAlignment(attribute.textAlignment);
    label.setFont(attribute.preferredFont());
}

}  // namespace

NFBHeaderSection::NFBHeaderSection(std::optional<std::string> reuseIdentifier)
    : pf::UITableViewHeaderFooterView(std::move(reuseIdentifier)) {}

NFBHeaderSection::NFBHeaderSection(const pf::Rect& frame) : pf::UITableViewHeaderFooterView(frame) {}

NFBHeaderSection::~NFBHeaderSection() = default;

// The context, its sectionObject and the section's theme must be non-null, as must the theme's
// text attributes for connected labels: they are dereferenced directly.
void NFBHeaderSection::setup(const std::shared_ptr<NFBSectionContext>& context) {
    if (!upperConstraint || !accessoryStack) {
        pf::fatal("NFBHeaderSection: the header's nib lacks its upperConstraint or accessoryStack outlet");
    }
    currentContext = context;
    const auto& section = *context->sectionObject;
    const auto& theme = *section.theme;

    if (nkTitleLabel) {
        // Upper-casing works on a copy, so the section's own title keeps its case.
        std::optional<std::string> title = section.title;
        if (title && theme.appleStyleUpperCase) {
            title = pf::text::uppercased(*title);
        }
        nk::setNkText(*nkTitleLabel, title);
    }
    if (theme.appleStyleBiggerFirstSection) {
        // With the bigger first section, section 0 gets 33 points and sections 1, 2 and so on get
        // 16; otherwise each gets 7.
        upperConstraint->setConstant(context->section == 0 ? kFirstSectionTopSpace : kOtherSectionTopSpace);
    } else {
        upperConstraint->setConstant(kCompactTopSpace);
    }
    if (leftConstraint) {
        leftConstraint->setConstant(theme.leftMargin);
    }
    if (rightConstraint) {
        rightConstraint->setConstant(theme.rightMargin);
    }
    if (nkTitleLabel) {
        style(*nkTitleLabel, *theme.titleTextAttribute);
    }
    if (nkSubTitleLabel) {
        nk::setNkText(*nkSubTitleLabel, section.subtitle);
        style(*nkSubTitleLabel, *theme.subtitleTextAttribute);
    }
    if (nkImageView) {
        // Called even when the section has no image, so a reused header is not skipped. The URL
        // load comes after it, so this call cannot overwrite what the load sets.
        nk::setNkImage(*nkImageView, section.image);
        if (section.imageUrl) {
            nk::nkLoad(*nkImageView, section.imageUrl);
        }
        if (const auto& attribute = section.imageAttribute) {
            // Without an imageSize the constraints keep their constants, for example the 24 the
            // library's nib starts with.
            if (attribute->imageSize) {
                if (imageConstraintWidth) {
                    imageConstraintWidth->setConstant(attribute->imageSize->width);
                }
                if (imageConstraintHeight) {
                    imageConstraintHeight->setConstant(attribute->imageSize->height);
                }
            }
            nkImageView->setContentMode(attribute->imageContentMode);
            nkImageView->setTintColor(attribute->tintColor);
            nkImageView->setBackgroundColor(attribute->imageBackgroundColor);
            nkImageView->layer()->setCornerRadius(attribute->cornerRadius);
            // The corner radius cuts off the image's corners only when the view clips to its
            // bounds.
            nkImageView->setClipsToBounds(true);
        }
    }

    const bool hasAccessory = section.accessoryTitle || section.accessoryImage;
    accessoryStack->setHidden(!hasAccessory);
    // A stack view gives no room to hidden arranged views, so without an accessory the texts can
    // use the full width.
    if (elasticView) {
        elasticView->setHidden(!hasAccessory);
    }
    // The label and button may keep an earlier section's content here; it stays unseen because
    // their stack is hidden.
    if (!hasAccessory) {
        return;
    }
    if (nkAccessoryLabel) {
        nk::setNkText(*nkAccessoryLabel, section.accessoryTitle);
        style(*nkAccessoryLabel, *theme.accessoryTextAttribute);
    }
    if (nkAccessoryButton) {
        nkAccessoryButton->setHidden(!section.accessoryImage);
        if (section.accessoryImage) {
            nkAccessoryButton->setImage(section.accessoryImage, pf::UIControlState::normal);
        }
    }
}

void NFBHeaderSection::accessoryButtonPressed(pf::NSObject&) {
    if (!currentContext || !currentContext->sectionObject) {
        return;
    }
    // A copy: the block may replace the section's block.
    auto block = currentContext->sectionObject->accessorySelectionBlock;
    // Calling an empty std::function throws, so a section without a block ignores the tap.
    if (block) {
        block(currentContext);
    }
}
