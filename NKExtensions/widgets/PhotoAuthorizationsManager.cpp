/*
 * Reports whether the camera and the photo library may be used, and offers the way to Settings. A
 * check reads the current status, prompts only while the user has not decided, and passes the
 * outcome to its completion. The checks never show an alert: the caller decides that from the
 * answer and calls the matching alert method. Both alerts go through one private builder, whose
 * Settings button leads to the method that opens the address.
 */
#include "NKExtensions/widgets/PhotoAuthorizationsManager.hpp"

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "platform/media/AVCaptureDevice.hpp"
#include "platform/media/PHPhotoLibrary.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"

void PhotoAuthorizationsManager::checkCameraAuthorization(Completion completion) {
    // Only an undecided status leads to the prompt; an earlier refusal is reported below without
    // asking again.
    if (pf::AVCaptureDevice::authorizationStatus(pf::AVMediaType::video) ==
        pf::AVAuthorizationStatus::notDetermined) {
        pf::AVCaptureDevice::requestAccess(pf::AVMediaType::video, [completion](bool granted) {
            // Posting brings the answer to the main loop, whatever turn or thread the system
            // reports it on.
            pf::post([completion, granted] { completion(granted, true); });
        });
        return;
    }
    pf::post([completion] {
        // The status is read when the posted task runs, so the completion gets the state of that
        // moment and not that of the call. Any status other than authorized counts as not granted.
        const auto status = pf::AVCaptureDevice::authorizationStatus(pf::AVMediaType::video);
        completion(status == pf::AVAuthorizationStatus::authorized, false);
    });
}

void PhotoAuthorizationsManager::checkPhotoLibraryAuthorization(Completion completion) {
    // Read once, so the choice of branch and the direct answer at the end rest on the same value.
    const auto status = pf::PHPhotoLibrary::authorizationStatus();
    if (status == pf::PHAuthorizationStatus::notDetermined) {
        pf::PHPhotoLibrary::requestAuthorization([completion](pf::PHAuthorizationStatus answered) {
            pf::post([completion, answered] {
                completion(answered == pf::PHAuthorizationStatus::authorized, true);
            });
        });
        return;
    }
    completion(status == pf::PHAuthorizationStatus::authorized, false);
}

void PhotoAuthorizationsManager::showCameraAuthorizationAlert(
    const std::shared_ptr<pf::UIViewController>& controller) {
    showAuthorizationAlert(
        nk::NKExtensionsLocalizedString("NKExtensions.authorization.camera.request.message"), controller);
}

void PhotoAuthorizationsManager::showPhotoLibraryAuthorizationAlert(
    const std::shared_ptr<pf::UIViewController>& controller) {
    showAuthorizationAlert(
        nk::NKExtensionsLocalizedString("NKExtensions.authorization.photo_library.request.message"),
        controller);
}

void PhotoAuthorizationsManager::showAuthorizationAlert(
    const std::string& text, const std::shared_ptr<pf::UIViewController>& controller) {
    auto alert =
        std::make_shared<pf::UIAlertController>(text, std::nullopt, pf::UIAlertControllerStyle::alert);
    // The button's closure holds the manager strongly, so the manager lives at least as long as
    // the action. This needs a manager owned by a shared_ptr.
    auto self = shared_from_this();
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        nk::NKExtensionsLocalizedString("NKExtensions.common.actions.settings"),
        pf::UIAlertActionStyle::cancel, [self](pf::UIAlertAction&) { self->openiOSSettings(); }));
    alert->addAction(std::make_shared<pf::UIAlertAction>(
        nk::NKExtensionsLocalizedString("NKExtensions.common.actions.cancel"),
        pf::UIAlertActionStyle::default_));
    if (controller) {
        controller->present(alert, true);
    }
}

void PhotoAuthorizationsManager::openiOSSettings() {
    auto url = pf::Url::parse(pf::UIApplicationOpenSettingsURLString);
    auto opener = pf::URLOpener::shared();
    // The address is tested first, so the dereference is reached only when it parsed; if it cannot
    // be opened, the tap has no further effect.
    if (!url || !opener->canOpenURL(*url)) {
        return;
    }
    // The call with options and a completion exists from iOS 10 on; older systems get the
    // one-argument form.
    if (pf::PlatformInfo::current().osMajor >= 10) {
        opener->open(*url, {}, nullptr);
    } else {
        opener->openURL(*url);
    }
}
