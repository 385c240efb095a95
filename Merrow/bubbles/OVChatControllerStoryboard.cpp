/*
 * Builds the privacy scene in code and makes it available by name. Registration enters a nib
 * builder and a storyboard definition in the shared registry, and has to come before the
 * storyboard is opened. The scene's factory creates the controller with the same identifier and
 * bundle name under which the nib is registered, and makePrivacyView builds the view and hands its
 * outlets to that controller.
 */
#include "Merrow/bubbles/OVChatControllerStoryboard.hpp"

#include <memory>

#include "Merrow/bubbles/OVPrivacyViewController.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"

namespace ov {

namespace {

constexpr pf::CGFloat kSceneWidth = 300;
constexpr pf::CGFloat kSceneHeight = 200;
constexpr pf::CGFloat kMargin = 12;
constexpr pf::CGFloat kPictureSide = 20;

std::shared_ptr<pf::UIView> makePrivacyView(pf::UIViewController& owner) {
    using pf::UIViewAutoresizing;
    auto root = pf::UIView::make(pf::Rect{0, 0, kSceneWidth, kSceneHeight});
    root->setBackgroundColor(pf::UIColor::white());

    auto picture = pf::UIView::make<pf::UIImageView>(pf::Rect{kMargin, kMargin, kPictureSide, kPictureSide});
    // Without the image the picture view stays empty but keeps its place, so the label does not
    // move.
    if (auto image = MerrowImage("privacy-small")) {
        picture->setImage(image->withRenderingMode(pf::UIImageRenderingMode::alwaysTemplate));
    }
    picture->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    root->addSubview(picture);

    // The label starts at 12 + 20 + 8 = 40 and is 300 - 40 - 12 = 248 wide and 200 - 24 = 176
    // high, which keeps the margin on the right, top and bottom.
    const pf::CGFloat labelX = kMargin + kPictureSide + 8;
    auto label = pf::UIView::make<pf::UILabel>(
        pf::Rect{labelX, kMargin, kSceneWidth - labelX - kMargin, kSceneHeight - 2 * kMargin});
    label->setFont(pf::UIFont::system(13));
    label->setTextColor(pf::UIColor::darkGray());
    label->setNumberOfLines(0);
    label->setAutoresizingMask(UIViewAutoresizing::flexibleWidth | UIViewAutoresizing::flexibleHeight);
    root->addSubview(label);

    // The builder accepts any controller, so the outlets are connected only for the privacy class;
    // another owner gets the view alone.
    if (auto* privacy = dynamic_cast<OVPrivacyViewController*>(&owner)) {
        privacy->label = label;
        privacy->imageView = picture;
    }
    return root;
}

pf::UIStoryboard::Definition chatControllerStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.scenes[kPrivacyViewControllerSceneId] = {[] {
                                                            return std::make_shared<OVPrivacyViewController>(
                                                                std::string(kPrivacyViewControllerSceneId),
                                                                MerrowBundle());
                                                        },
                                                        {},
                                                        {}};
    return definition;
}

}  // namespace

void registerChatControllerStoryboard() {
    auto bundle = MerrowBundle();
    auto registry = pf::ResourceRegistry::shared();
    // Nib and storyboard are checked separately, so a registry that already holds one of them gets
    // only the other.
    if (!registry->has(pf::kNibKind, bundle->name(), kPrivacyViewControllerSceneId)) {
        pf::UIViewController::registerNib(bundle->name(), kPrivacyViewControllerSceneId, makePrivacyView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), kChatControllerStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), kChatControllerStoryboardName,
                                             chatControllerStoryboard());
    }
}

}  // namespace ov
