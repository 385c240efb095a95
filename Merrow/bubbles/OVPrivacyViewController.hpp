// The small screen that shows a bubble's privacy note in a popover: a label for the note and
// the scene's picture tinted with the framework's main colour, both from the scene
// "PrivacyViewController" of the storyboard "ChatController".
//
// The note is read once, when the view loads; a later change does not reach the label. The
// bubble list presents and dismisses it. Outlets are weak; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

class OVPrivacyViewController : public pf::UIViewController {
public:
    // The scene of the framework's "ChatController" storyboard (the main bundle's only when
    // the framework's bundle has none), with `text` set; its view is not loaded.
    static std::shared_ptr<OVPrivacyViewController> controller(const std::string& text);

    OVPrivacyViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    std::weak_ptr<pf::UILabel> label;
    std::weak_ptr<pf::UIImageView> imageView;
    std::optional<std::string> text;

    // Puts the note into the label and tints the picture. A scene without either outlet is a
    // packaging error.
    void viewDidLoad() override;
};
