// The date screen: a date picker over the send-button bar, whose label always shows the picked
// value as text in the format of the screen's mode (time of day, day, or both). A tap on the
// bar answers with a date content holding the picked date and that same text.
//
// Made by `controller(...)` from the scene "DateInputViewController" of the framework's
// storyboard "InputPicker", whose view holds the picker (`datePicker`) and the bar's container
// (`inputPlaceHolder`). The screen owns the bar once loaded; the picker and the container are
// held by its view. The bar's closure and the picker's target hold the screen weakly. The date
// keyboard that made the screen keeps it and places it; the screen never removes itself.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/values/Date.hpp"
#include "platform/values/DateFormatter.hpp"

class OVDateInputViewController : public pf::UIViewController {
public:
    // The framework's storyboard of the chat inputs and this screen's scene in it.
    static constexpr const char* kStoryboardName = "InputPicker";
    static constexpr const char* kSceneId = "DateInputViewController";

    // init(nibName:bundle:).
    explicit OVDateInputViewController(std::optional<std::string> nibName = std::nullopt,
                                       std::shared_ptr<pf::Bundle> bundle = nullptr)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    // --- outlets ---
    // The container that receives the send-button bar.
    std::weak_ptr<pf::UIView> inputPlaceHolder;
    std::weak_ptr<pf::UIDatePicker> datePicker;

    // The picker's bounds; none leaves that side open.
    std::optional<pf::Date> minDate;
    std::optional<pf::Date> maxDate;
    // The date the bar shows and a tap sends: the start date, then each picked date.
    std::optional<pf::Date> currentDate;
    // Kept only; the screen shows no placeholder.
    std::optional<std::string> placeHolder;
    // Receives the answer when the bar is tapped.
    std::optional<OVInputSendClosure> sendClosure;
    OVDateInputMode mode = OVDateInputMode::time;
    // The send-button bar, once the view has loaded.
    std::shared_ptr<OVButtonInputView> button;

    // The scene "DateInputViewController" of the storyboard "InputPicker" of the framework's
    // bundle (the host's storyboard of that name when the framework holds none) with the
    // arguments stored; its view is not loaded. A scene of another class is a programming error.
    static std::shared_ptr<OVDateInputViewController> controller(
        OVDateInputMode mode, pf::Date currentDate, std::optional<pf::Date> minDate,
        std::optional<pf::Date> maxDate, std::optional<std::string> placeHolder,
        std::optional<OVInputSendClosure> sendClosure);

    // Puts this screen's scene and its view into the framework's storyboard "InputPicker",
    // keeping the scenes other inputs have put there; does nothing when the scene is there.
    static void registerScene();

    // The date as text in the format of `mode`.
    virtual std::string formattedDate(pf::Date date);
    // A new formatter of `mode`: short time, full date, or medium date with short time.
    virtual pf::DateFormatter dateFormatter();
    // The picker's value-changed action: the picked date becomes `currentDate` and the bar's text.
    virtual void valueDidChanged(pf::UIDatePicker& sender);
    // The bar's action: answers with date(currentDate, its text), no context entries and no
    // send option; nothing without a send closure.
    virtual void sendMessage();

    // Sets the picker on the start date, its mode and bounds, listens to its changes, and puts
    // the bar with the start date's text into its container. Missing outlets or a missing start
    // date are programming errors.
    void viewDidLoad() override;
};
