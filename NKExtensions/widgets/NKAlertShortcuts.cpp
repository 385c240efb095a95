/*
 * Builds small alerts along one path: makeAlert creates the controller, the buttons are added with
 * their handlers, and present hands the alert to the given screen. Caller closures are moved into
 * the buttons, so they live on after the shortcut has returned. Closures without arguments go
 * through running first; the text field alert writes its own handler because its closure takes the
 * typed text.
 */
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "NKExtensions/widgets/NKAlertController.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace nk {

namespace {

// These are lookup keys, not texts for the screen, so they pass through
// NKExtensionsLocalizedString before use.
constexpr const char* kOk = "NKExtensions.common.actions.ok";
constexpr const char* kCancel = "NKExtensions.common.actions.cancel";
constexpr const char* kRetry = "NKExtensions.alert.action.retry";
constexpr const char* kAbort = "NKExtensions.alert.action.abort";
constexpr const char* kNotImplemented = "NKExtensions.featureNotImplementedYet";

// The alert needs a shared owner because NKAlertController::viewWillAppear calls shared_from_this.
std::shared_ptr<NKAlertController> makeAlert(std::optional<std::string> title,
                                             std::optional<std::string> message) {
    return std::make_shared<NKAlertController>(std::move(title), std::move(message),
                                               pf::UIAlertControllerStyle::alert);
}

// A handler that runs `closure` when one was given.
pf::UIAlertAction::Handler running(std::function<void()> closure) {
    // Calling an empty std::function throws std::bad_function_call, so an empty closure becomes a
    // null handler instead of being wrapped.
    if (!closure) {
        return nullptr;
    }
    return [closure = std::move(closure)](pf::UIAlertAction&) { closure(); };
}

}  // namespace

void showAlert(pf::UIViewController& controller, std::optional<std::string> title, const std::string& message,
               std::function<void()> completionClosure) {
    auto alert = makeAlert(std::move(title), message);
    alert->addAction(std::make_shared<pf::UIAlertAction>(localized(NKExtensionsLocalizedString(kOk)),
                                                         pf::UIAlertActionStyle::default_,
                                                         running(std::move(completionClosure))));
    controller.present(alert, true);
}

void showError(pf::UIViewController& controller, const pf::Error& error) {
    showError(controller, std::nullopt, error);
}

void showError(pf::UIViewController& controller, std::optional<std::string> title, const pf::Error& error) {
    auto alert = makeAlert(std::move(title), error.localizedDescription);
    // The button has no handler, so the caller is not told when the error is dismissed.
    alert->addAction(std::make_shared<pf::UIAlertAction>(NKExtensionsLocalizedString(kOk),
                                                         pf::UIAlertActionStyle::cancel));
    controller.present(alert, true);
}

// The cancellation closure comes before the retry closure in the parameters, though the retry
// button is added first. Both have the same type, so swapped arguments still compile.
void showRetryAlert(pf::UIViewController& controller, const std::string& message,
                    std::function<void()> cancelationClosure, std::function<void()> retryClosure) {
    auto alert = makeAlert(std::nullopt, message);
    alert->addAction(std::make_shared<pf::UIAlertAction>(NKExtensionsLocalizedString(kRetry),
                                                         pf::UIAlertActionStyle::default_,
                                                         running(std::move(retryClosure))));
    alert->addAction(std::make_shared<pf::UIAlertAction>(NKExtensionsLocalizedString(kAbort),
                                                         pf::UIAlertActionStyle::cancel,
                                                         running(std::move(cancelationClosure))));
    controller.present(alert, true);
}

void showTextfieldAlert(pf::UIViewController& controller, std::optional<std::string> title,
                        std::optional<std::string> message, std::optional<std::string> textFieldPlaceHolder,
                        std::optional<std::string> textFieldDefaultValue,
                        std::function<void(const std::string&)> completion) {
    auto alert = makeAlert(std::move(title), std::move(message));
    // The closure captures this call's parameters by reference, so it must run before the function
    // returns and must not be stored.
    alert->addTextField([&](pf::UITextField& field) {
        field.setText(textFieldDefaultValue);
        field.setPlaceholder(textFieldPlaceHolder);
    });
    // The handler belongs to an action that is added to the alert; a strong pointer here would
    // close an ownership cycle and keep the alert alive.
    std::weak_ptr<NKAlertController> weakAlert = alert;
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        NKExtensionsLocalizedString(kOk), pf::UIAlertActionStyle::default_,
        [weakAlert, completion = std::move(completion)](pf::UIAlertAction&) {
            std::string text;
            // If the alert is gone or has no field, text stays empty, so the completion gets the
            // same value as for a field left blank.
            if (auto shown = weakAlert.lock(); shown && !shown->textFields().empty()) {
                text = shown->textFields().front()->text();
            }
            if (completion) {
                completion(text);
            }
        }));
    // Without a handler, cancelling never calls the completion, whereas OK on a blank field calls
    // it with an empty string.
    alert->addAction(std::make_shared<pf::UIAlertAction>(NKExtensionsLocalizedString(kCancel),
                                                         pf::UIAlertActionStyle::cancel));
    controller.present(alert, true);
}

void showNotImplementedFeature(pf::UIViewController& controller, std::function<void()> completion) {
    showAlert(controller, std::nullopt, NKExtensionsLocalizedString(kNotImplemented), std::move(completion));
}

}  // namespace nk
