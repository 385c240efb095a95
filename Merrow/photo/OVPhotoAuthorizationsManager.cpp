/*
 * Reports whether the camera or the photo library may be used and builds the alert that leads to
 * the system settings. Both checks read the system's status first and prompt while it is still
 * undetermined, then hand the outcome to the caller's completion. The answer to a prompt goes
 * through pf::post before it reaches that completion. The two alert methods pass a localized text
 * to one shared builder, whose settings action ends in openiOSSettings().
 */
#include "Merrow/photo/OVPhotoAuthorizationsManager.hpp"

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/media/AVCaptureDevice.hpp"
#include "platform/media/PHPhotoLibrary.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/controllers/UIAlertAction.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"

void OVPhotoAuthorizationsManager::checkCameraAuthorization(Completion completion) {
    if (pf::AVCaptureDevice::authorizationStatus(pf::AVMediaType::video) ==
        pf::AVAuthorizationStatus::notDetermined) {
        pf::AVCaptureDevice::requestAccess(pf::AVMediaType::video, [completion](bool granted) {
            pf::post([completion, granted] { completion(granted, true); });
        });
        // Without this return the completion would run a second time, with false for just asked.
        return;
    }
    // The status is read when the posted block runs, not when the check is called. Any status
    // other than authorized gives (false, false).
    pf::post([completion] {
        completion(pf::AVCaptureDevice::authorizationStatus(pf::AVMediaType::video) ==
                       pf::AVAuthorizationStatus::authorized,
                   false);
    });
}

void OVPhotoAuthorizationsManager::checkPhotoLibraryAuthorization(Completion completion) {
    const auto status = pf::PHPhotoLibrary::authorizationStatus();
    if (status == pf::PHAuthorizationStatus::notDetermined) {
        pf::PHPhotoLibrary::requestAuthorization([completion](pf::PHAuthorizationStatus newStatus) {
            pf::post([completion, newStatus] {
                completion(newStatus == pf::PHAuthorizationStatus::authorized, true);
            });
        });
        return;
    }
    // Runs inside the caller's own call, so the caller must have its state ready beforehand. An
    // earlier refusal gives (false, false).
    completion(status == pf::PHAuthorizationStatus::authorized, false);
}

void OVPhotoAuthorizationsManager::showCameraAuthorizationAlert(
    const std::shared_ptr<pf::UIViewController>& controller) {
    showAuthorizationAlert(ov::MerrowLocalizedString("authorization.camera.request.message"), controller);
}

void OVPhotoAuthorizationsManager::showPhotoLibraryAuthorizationAlert(
    const std::shared_ptr<pf::UIViewController>& controller) {
    showAuthorizationAlert(ov::MerrowLocalizedString("authorization.photo_library.request.message"),
                           controller);
}

void OVPhotoAuthorizationsManager::showAuthorizationAlert(
    const std::string& text, const std::shared_ptr<pf::UIViewController>& controller) {
    auto alert =
        std::make_shared<pf::UIAlertController>(text, std::nullopt, pf::UIAlertControllerStyle::alert);
    // The settings action carries the cancel style and the cancel action the default one.
    std::weak_ptr<OVPhotoAuthorizationsManager> weak = weak_from_this();
    // A manager that no shared_ptr owns leaves `weak` empty, and the tap then takes the else
    // branch.
    alert->addAction(
        std::make_shared<pf::UIAlertAction>(ov::MerrowLocalizedString("common.actions.settings"),
                                            pf::UIAlertActionStyle::cancel, [weak](pf::UIAlertAction&) {
                                                if (auto self = weak.lock()) {
                                                    self->openiOSSettings();
                                                } else {
                                                    // A plain base manager: a subclass's override of
                                                    // openiOSSettings() is not reached from here.
                                                    OVPhotoAuthorizationsManager().openiOSSettings();
                                                }
                                            }));
    alert->addAction(std::make_shared<pf::UIAlertAction>(ov::MerrowLocalizedString("common.actions.cancel"),
                                                         pf::UIAlertActionStyle::default_));
    // Without a controller the alert is dropped and the user sees nothing.
    if (controller) {
        nk::presentController(*controller, alert);
    }
}

void OVPhotoAuthorizationsManager::openiOSSettings() {
    // A URL that does not parse, or that the opener cannot open, ends the call silently.
    auto url = pf::Url::parse(pf::UIApplicationOpenSettingsURLString);
    if (!url) {
        return;
    }
    auto opener = pf::URLOpener::shared();
    if (opener->canOpenURL(*url)) {
        opener->open(*url, {}, nullptr);
    }
}
