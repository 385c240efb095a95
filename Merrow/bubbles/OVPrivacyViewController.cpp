/*
 * Builds the privacy note's screen from its storyboard scene and, once the view has loaded, fills
 * the outlets. A scene of the wrong class or with a missing outlet stops the program.
 */
#include "Merrow/bubbles/OVPrivacyViewController.hpp"

#include "Merrow/bubbles/OVChatControllerStoryboard.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "platform/runtime/Error.hpp"

std::shared_ptr<OVPrivacyViewController> OVPrivacyViewController::controller(const std::string& text) {
    // Comes before the lookup below, which finds the storyboard by name.
    ov::registerChatControllerStoryboard();
    auto controller = std::dynamic_pointer_cast<OVPrivacyViewController>(
        nk::controller(ov::kChatControllerStoryboardName, std::string(ov::kPrivacyViewControllerSceneId),
                       ov::MerrowBundle()));
    if (!controller) {
        pf::fatal("the scene \"PrivacyViewController\" is not an OVPrivacyViewController");
    }
    controller->text = text;
    return controller;
}

void OVPrivacyViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    // The outlets are weak, so each is locked once and held until the method ends.
    auto noteLabel = label.lock();
    auto picture = imageView.lock();
    if (!noteLabel || !picture) {
        pf::fatal("the scene \"PrivacyViewController\" lacks its label or image view");
    }
    noteLabel->setText(text);
    picture->setTintColor(nk::main());
}
