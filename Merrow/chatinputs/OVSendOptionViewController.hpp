// The send-options screen: a form of check-mark rows from which the user picks, for the message
// about to be sent, a background effect, a foreground effect and at most one standard keyboard
// type, then taps Save to hand the chosen OVMessageSendingOption to `dismissClosure`.
//
// Three sections: "Background Animation" (confetti), "Foreground Animation" (bubble) and
// "Standard Keyboard" (text, then email, givenName, password and phoneNumber with prediction,
// then number), each row titled by its value's setting description. A tap on a row toggles its
// value in `currentOption` (ov::select) and the row's section is drawn again from
// ov::isSelected, so at most one keyboard row is ticked. The screen stays in creation mode with
// Save as its only bar item; Save runs `dismissClosure` with the option while the screen is
// still shown, then the screen dismisses itself.
//
// Made through controller(...), which wraps it in a navigation controller to present. The
// screen owns its option and its closure; its rows refer to it weakly (a row of a gone screen
// answers no value and ignores taps). Main thread.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBEditableTableViewController.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "Merrow/inputcontract/OVChatInputKeyboardType.hpp"
#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

class OVSendOptionViewController : public NFBEditableTableViewController {
public:
    using DismissClosure = std::function<void(const std::shared_ptr<OVMessageSendingOption>& option)>;

    // One value that a row offers, with the title of its row (its setting description).
    struct SettingValue {
        std::any value;
        std::string title;

        static SettingValue of(BackgroundAnimation animation);
        static SettingValue of(ForegroundAnimation animation);
        static SettingValue of(const OVChatInputKeyboardType& type);
    };

    explicit OVSendOptionViewController(pf::UITableViewStyle style = pf::UITableViewStyle::plain);
    OVSendOptionViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);

    // A new screen (plain table) in creation mode with `dismissBlock` as its closure, as the
    // root of a new navigation controller, which the caller presents.
    static std::shared_ptr<pf::UINavigationController> controller(DismissClosure dismissBlock);

    // The option the rows edit and Save hands over; a new, empty one per screen.
    std::shared_ptr<OVMessageSendingOption> currentOption = std::make_shared<OVMessageSendingOption>();
    DismissClosure dismissClosure;

    // The keyboard types offered, in "Standard Keyboard".
    virtual std::shared_ptr<NFBSection> userKeyboardSection();
    // A section titled `title` with one check-mark row per value, in order.
    virtual std::shared_ptr<NFBSection> section(const std::vector<SettingValue>& content,
                                                const std::string& title);

    // The three sections.
    std::vector<std::shared_ptr<NFBSection>> buildModel() override;
    // Runs `dismissClosure` with the option when set, then `completion` without error.
    void createData(DataCompletion completion) override;
    // The creation bar without its Cancel item: Save alone.
    void updateNavigationBar() override;
    // The form controllers' set-up, then the form built and shown.
    void viewDidLoad() override;

private:
    std::weak_ptr<OVSendOptionViewController> weakSendOptionSelf();
};
