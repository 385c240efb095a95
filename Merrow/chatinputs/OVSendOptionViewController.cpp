/*
 * Builds a form whose rows edit one shared option object and hands that object over on Save. Each
 * offered value is wrapped with its title, section() turns the wrapped values into rows, and
 * buildModel() gathers the sections. The rows keep no selection themselves: they read and write
 * `currentOption` each time they are asked or tapped, so it must not be null while the screen
 * lives.
 */
#include "Merrow/chatinputs/OVSendOptionViewController.hpp"

#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "Merrow/chatinputs/SendingOptionChoice.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"

OVSendOptionViewController::SettingValue OVSendOptionViewController::SettingValue::of(
    BackgroundAnimation animation) {
    // The std::any keeps the value's own type, which is all that tells ov::select and
    // ov::isSelected whether an effect or a keyboard type is meant.
    return {animation, ov::descriptionForSetting(animation)};
}

OVSendOptionViewController::SettingValue OVSendOptionViewController::SettingValue::of(
    ForegroundAnimation animation) {
    return {animation, ov::descriptionForSetting(animation)};
}

OVSendOptionViewController::SettingValue OVSendOptionViewController::SettingValue::of(
    const OVChatInputKeyboardType& type) {
    return {type, type.descriptionForSetting()};
}

OVSendOptionViewController::OVSendOptionViewController(pf::UITableViewStyle style)
    : NFBEditableTableViewController(style) {}

OVSendOptionViewController::OVSendOptionViewController(std::optional<std::string> nibName,
                                                       std::shared_ptr<pf::Bundle> bundle)
    : NFBEditableTableViewController(std::move(nibName), std::move(bundle)) {}

std::shared_ptr<pf::UINavigationController> OVSendOptionViewController::controller(
    DismissClosure dismissBlock) {
    // Shared ownership is needed from the start, because the rows take weak references to the
    // screen; for the same reason the form cannot be built in a constructor.
    auto screen = std::make_shared<OVSendOptionViewController>();
    screen->setState(NFBStateMode::creationMode(std::nullopt, false));
    screen->dismissClosure = std::move(dismissBlock);
    return std::make_shared<pf::UINavigationController>(screen);
}

std::weak_ptr<OVSendOptionViewController> OVSendOptionViewController::weakSendOptionSelf() {
    return std::static_pointer_cast<OVSendOptionViewController>(sharedSelf());
}

void OVSendOptionViewController::viewDidLoad() {
    NFBEditableTableViewController::viewDidLoad();
    updateUI();
}

std::vector<std::shared_ptr<NFBSection>> OVSendOptionViewController::buildModel() {
    return {section({SettingValue::of(BackgroundAnimation::confetti)}, "Background Animation"),
            section({SettingValue::of(ForegroundAnimation::bubble)}, "Foreground Animation"),
            userKeyboardSection()};
}

std::shared_ptr<NFBSection> OVSendOptionViewController::userKeyboardSection() {
    return section(
        {
            SettingValue::of(OVChatInputKeyboardType::text()),
            SettingValue::of(OVChatInputKeyboardType::email(true)),
            SettingValue::of(OVChatInputKeyboardType::givenName(true)),
            SettingValue::of(OVChatInputKeyboardType::password(true)),
            SettingValue::of(OVChatInputKeyboardType::phoneNumber(true)),
            SettingValue::of(OVChatInputKeyboardType::number()),
        },
        "Standard Keyboard");
}

std::shared_ptr<NFBSection> OVSendOptionViewController::section(const std::vector<SettingValue>& content,
                                                                const std::string& title) {
    // The screen owns its form, so a strong reference in the row closures would form a cycle and
    // keep both alive.
    const auto weakSelf = weakSendOptionSelf();
    std::vector<std::shared_ptr<NFBRow>> rows;
    rows.reserve(content.size());
    for (const auto& setting : content) {
        // Each row's closures hold their own copy, since `content` may be a temporary list, as in
        // buildModel(), that is gone before the first tap.
        const std::any value = setting.value;
        rows.push_back(std::make_shared<NFBMultipleSelectionRow>(
            [weakSelf, value]() -> std::optional<bool> {
                auto self = weakSelf.lock();
                if (!self) {
                    // No value, as distinct from false, which would mean an unticked row on a live
                    // screen.
                    return std::nullopt;
                }
                return ov::isSelected(*self->currentOption, value);
            },
            setting.title, std::nullopt,
            [weakSelf, value](const std::any&) {
                if (auto self = weakSelf.lock()) {
                    ov::select(*self->currentOption, value);
                }
            },
            nullptr));
    }
    return std::make_shared<NFBSection>(title, std::move(rows));
}

void OVSendOptionViewController::updateNavigationBar() {
    NFBEditableTableViewController::updateNavigationBar();
    // Must follow the base call, which sets up the bar with its Cancel item; in the other order
    // Cancel would come back.
    navigationItem()->setLeftBarButtonItem(nullptr);
}

void OVSendOptionViewController::createData(DataCompletion completion) {
    if (dismissClosure) {
        // Passes the screen's own option, not a copy, so later changes to it show on both sides. A
        // closure that holds the screen strongly would keep it alive, as the screen stores the
        // closure.
        dismissClosure(currentOption);
    }
    // Reached with or without a closure, so Save completes either way, and only after the receiver
    // has had the option.
    completion(std::nullopt);
}
