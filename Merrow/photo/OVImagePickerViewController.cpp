/*
 * Hosts the camera controller inside a storyboard screen and turns its buttons into camera calls
 * or delegate calls. Loading the view creates the camera with this screen as its delegate, and
 * appearing and disappearing start and stop the video. A taken picture and a skip reach the
 * screen's own delegate through the same method, the skip with no image, while the photo library
 * has a separate call.
 */
#include "Merrow/photo/OVImagePickerViewController.hpp"

#include "Merrow/botmodel/MerrowBundle.hpp"
#include "Merrow/photo/OVPhotoResources.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/runtime/Error.hpp"

namespace {

// Turns a weak storyboard outlet into a strong pointer. An outlet that is not connected ends the
// program with its name in the message, so a storyboard mistake shows when the view loads.
template <class T>
std::shared_ptr<T> outlet(const std::weak_ptr<T>& weak, const char* name) {
    auto strong = weak.lock();
    if (!strong) {
        pf::fatal(std::string("OVImagePickerViewController: the storyboard has no ") + name);
    }
    return strong;
}

}  // namespace

std::shared_ptr<OVImagePickerViewController> OVImagePickerViewController::controller(
    const std::shared_ptr<OVImagePickerViewControllerDelegate>& delegate, bool skipAvailable) {
    ov::registerPhotoResources();
    auto screen = std::dynamic_pointer_cast<OVImagePickerViewController>(nk::controller(
        kOVImagePickerStoryboardName, std::string(kOVImagePickerViewControllerId), ov::MerrowBundle()));
    if (!screen) {
        pf::fatal("OVImagePickerViewController: the storyboard's scene is not an image picker screen");
    }
    // Both values are set before the screen is handed out, since viewDidLoad reads skipAvailable
    // once to hide or show the skip button; a later change has no effect on it.
    screen->delegate = delegate;
    screen->skipAvailable = skipAvailable;
    return screen;
}

void OVImagePickerViewController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    setNeedsStatusBarAppearanceUpdate();
    // The camera holds its delegate weakly, so passing this screen makes no ownership cycle. It
    // starts at the front, so the first flip normally goes to the back.
    cameraController = OVCameraController::controller(
        std::static_pointer_cast<OVImagePickerViewController>(shared_from_this()),
        pf::AVCaptureDevicePosition::front);
    if (!cameraPlaceholder) {
        pf::fatal("OVImagePickerViewController: the storyboard has no camera placeholder");
    }
    nk::addFullScreenView(*cameraPlaceholder, cameraController->view());
    auto skip = outlet(skipButton, "skip button");
    skip->setHidden(!skipAvailable);
    skip->setTitle(ov::MerrowLocalizedString("common.actions.skip"), pf::UIControlState::normal);
    outlet(photoLibraryLabel, "photo library label")->setText(ov::MerrowLocalizedString("iOS_photo_library"));
}

void OVImagePickerViewController::viewWillAppear(bool animated) {
    pf::UIViewController::viewWillAppear(animated);
    // The camera's picture runs while the screen shows; a set-up happens once.
    if (cameraController && !pf::CaptureHardware::shared()->fakeCapture()) {
        cameraController->setupVideo();
        cameraController->startVideo();
    }
}

void OVImagePickerViewController::viewDidDisappear(bool animated) {
    pf::UIViewController::viewDidDisappear(animated);
    if (cameraController) {
        // With fake capture on, the video was never started and this call does nothing.
        cameraController->stopVideo();
    }
}

void OVImagePickerViewController::takePicture(pf::NSObject&) {
    if (cameraController) {
        cameraController->capturePhoto();
    }
}

void OVImagePickerViewController::flipCamera(pf::NSObject&) {
    if (cameraController) {
        cameraController->flipCamera();
    }
}

void OVImagePickerViewController::photoLibraryPressed(pf::NSObject&) {
    if (auto target = delegate.lock()) {
        target->imagePickerViewDidPressedPhotoLibrary(*this);
    }
}

void OVImagePickerViewController::skipButtonPressed(pf::NSObject&) {
    if (auto target = delegate.lock()) {
        // An empty image tells the delegate that the user went on without a picture.
        target->imagePickerView(*this, std::nullopt);
    }
}

// Arrives on the main loop, with a front camera picture already tagged as mirrored, and is passed
// on unchanged.
void OVImagePickerViewController::cameraDidTakePicture(OVCameraController&, const pf::UIImage& picture) {
    if (auto target = delegate.lock()) {
        target->imagePickerView(*this, picture);
    }
}
