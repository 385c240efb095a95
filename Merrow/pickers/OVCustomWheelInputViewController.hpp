// The screen behind every wheel keyboard of the chat (number, distance, duration): a
// multi-column wheel picker over the send-button bar, whose label always shows the current
// selection as text. The screen knows nothing of numbers or units: its keyboard hands it the
// columns, the ids of the rows to start on, a closure that turns a selection into the bar's
// text and a closure that receives the selection when the bar is tapped. Selections are lists
// of row ids, one per column, in column order.
//
// Made by `controller(...)` from the scene "CustomWheelInputViewController" of the framework's
// storyboard "InputPicker", whose view holds the two containers (`pickerPlaceholder` for the
// wheel, `inputPlaceHolder` for the bar). The screen owns the wheel and, once loaded, the bar;
// the containers are held by its view. The wheel's selection closure and the bar's send closure
// hold the screen weakly. The keyboard that made the screen keeps it and places it; the screen
// never removes itself. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class OVCustomWheelInputViewController : public pf::UIViewController {
public:
    using Selection = std::vector<std::string>;
    using SendClosure = std::function<void(const Selection&)>;
    using FormatOutputClosure = std::function<std::string(const Selection&)>;

    // The framework's storyboard of the chat inputs and this screen's scene in it.
    static constexpr const char* kStoryboardName = "InputPicker";
    static constexpr const char* kSceneId = "CustomWheelInputViewController";

    // init(nibName:bundle:).
    explicit OVCustomWheelInputViewController(std::optional<std::string> nibName = std::nullopt,
                                              std::shared_ptr<pf::Bundle> bundle = nullptr);

    // --- outlets ---
    // The container that receives the send-button bar.
    std::weak_ptr<pf::UIView> inputPlaceHolder;
    // The ids of the selected row of each column, in column order.
    std::optional<Selection> currentSelection;
    // Kept for the keyboards; not shown.
    std::optional<std::string> placeHolder;
    // Receives `currentSelection` when the user taps the bar.
    SendClosure sendClosure;
    // Turns a selection into the bar's text.
    FormatOutputClosure formatOutputClosure;
    // The wheel's columns, left to right.
    NKOverlayPicker::Columns pickerModel;
    // The container that receives the wheel.
    std::weak_ptr<pf::UIView> pickerPlaceholder;
    // Made with the screen, never replaced.
    std::shared_ptr<NKOverlayPicker> overlayPickerView;
    // The send-button bar, once the view has loaded.
    std::shared_ptr<OVButtonInputView> button;

    // The scene "CustomWheelInputViewController" of the storyboard "InputPicker" of the
    // framework's bundle (the host's storyboard of that name when the framework holds none),
    // with the columns, the start selection and both closures stored; its view is not loaded.
    // A scene of another class is a programming error.
    static std::shared_ptr<OVCustomWheelInputViewController> controller(
        NKOverlayPicker::Columns model, Selection currentSelection, FormatOutputClosure formatOutputClosure,
        SendClosure sendClosure);

    // Puts this screen's scene and its view into the framework's storyboard "InputPicker",
    // keeping the scenes other inputs have put there; does nothing when the scene is there.
    static void registerScene();

    // The bar's action: hands `currentSelection` to `sendClosure`; nothing without a closure.
    virtual void sendMessage();

    // Puts the wheel into its container, sets it up on the start rows, and puts the bar with
    // the formatted start selection into its container. Missing outlets, a missing formatting
    // closure or start selection are programming errors.
    void viewDidLoad() override;

private:
    // The wheel's report after a user's change: the new ids become the selection and the bar
    // shows their text (cleared without a formatting closure). An item without an id is a
    // programming error.
    void selectionChanged(const NKOverlayPicker::Items& items);
};
