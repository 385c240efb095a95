// The alert shortcuts every screen has: each builds an NKAlertController in the alert style,
// adds the buttons of its case and presents it on `controller`, animated (while another alert
// shows, it waits for it; see UIViewController's presentation). Button titles are
// the library's texts (NKExtensionsLocalizedString, the host's first); titles, messages and
// field texts given by the caller are shown as they are. A tap on a button dismisses the
// alert, then runs what the table below says. The shortcuts keep no reference to the alerts;
// the buttons' closures hold the alert weakly. `controller` must be shared-owned (presented
// or in a window). Main thread.
//
// | shortcut                  | buttons                                                        |
// | showAlert                 | OK (default): the completion                                   |
// | showError                 | OK (cancel)                                                    |
// | showRetryAlert            | Retry (default): retry; Abort (cancel): cancellation          |
// | showTextfieldAlert        | OK (default): the field's text; Cancel (cancel)               |
// | showNotImplementedFeature | as showAlert, with the "not implemented yet" message          |
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace nk {

void showAlert(pf::UIViewController& controller, std::optional<std::string> title, const std::string& message,
               std::function<void()> completionClosure = nullptr);
void showError(pf::UIViewController& controller, const pf::Error& error);
// The same alert with a title that says what failed ("The bot \"Kay\" was not opened"), for an
// error that may show over another screen than the one it belongs to.
void showError(pf::UIViewController& controller, std::optional<std::string> title, const pf::Error& error);
void showRetryAlert(pf::UIViewController& controller, const std::string& message,
                    std::function<void()> cancelationClosure, std::function<void()> retryClosure);
void showTextfieldAlert(pf::UIViewController& controller, std::optional<std::string> title,
                        std::optional<std::string> message, std::optional<std::string> textFieldPlaceHolder,
                        std::optional<std::string> textFieldDefaultValue,
                        std::function<void(const std::string&)> completion);
void showNotImplementedFeature(pf::UIViewController& controller, std::function<void()> completion = nullptr);

}  // namespace nk
