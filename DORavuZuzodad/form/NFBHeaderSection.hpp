// The view above a form section: its title (upper-cased by default) and subtitle in the
// section theme's text attributes, an image shaped by the section's image attribute, and an
// accessory (a text, a tappable image, or both) whose tap runs the section's accessory block.
//
// Made from the nib "NFBHeaderSection" (a host nib of that name replaces the library's); a
// custom header nib must hold this class or a subclass. Filled only by setup(), which the
// table controller calls each time the header is about to be shown; a reused header keeps
// what a setup does not touch. setup() requires the upperConstraint and accessoryStack
// outlets; the others are optional. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UITableViewHeaderFooterView.hpp"

class NFBSectionContext;

class NFBHeaderSection : public pf::UITableViewHeaderFooterView {
public:
    // Spacing above the content: the first section's and the others' with the bigger first
    // section, and every section's without it.
    static constexpr pf::CGFloat kFirstSectionTopSpace = 33;
    static constexpr pf::CGFloat kOtherSectionTopSpace = 16;
    static constexpr pf::CGFloat kCompactTopSpace = 7;

    explicit NFBHeaderSection(std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBHeaderSection(const pf::Rect& frame = pf::Rect(0, 0, 320, 60));
    ~NFBHeaderSection() override;

    // --- outlets ---
    std::shared_ptr<pf::UILabel> nkTitleLabel;
    std::shared_ptr<pf::UILabel> nkSubTitleLabel;
    std::shared_ptr<pf::UIImageView> nkImageView;
    std::shared_ptr<pf::NSLayoutConstraint> imageConstraintWidth;
    std::shared_ptr<pf::NSLayoutConstraint> imageConstraintHeight;
    std::shared_ptr<pf::UIButton> nkAccessoryButton;
    std::shared_ptr<pf::UILabel> nkAccessoryLabel;
    std::shared_ptr<pf::NSLayoutConstraint> leftConstraint;
    std::shared_ptr<pf::NSLayoutConstraint> rightConstraint;
    // Holds the accessory label and button; hiding it hides the whole accessory.
    std::shared_ptr<pf::UIStackView> accessoryStack;
    std::shared_ptr<pf::NSLayoutConstraint> upperConstraint;
    // Shown and hidden together with the accessory stack.
    std::shared_ptr<pf::UIView> elasticView;

    // The context of the last setup; read when the accessory is tapped.
    std::shared_ptr<NFBSectionContext> currentContext;

    // Fills the header from context.sectionObject and context.section.
    virtual void setup(const std::shared_ptr<NFBSectionContext>& context);
    // The accessory button's action: runs the section's accessory block with the current
    // context, when both exist.
    virtual void accessoryButtonPressed(pf::NSObject& sender);
};
