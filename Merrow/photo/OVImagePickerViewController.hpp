// The screen of the photo input: the live camera picture of an OVCameraController in its
// camera area, a take-picture control, a flip-camera control, the photo-library button with
// its label, and a skip button shown when skipping is available. It decides nothing: it
// forwards the controls to the camera or to its delegate, and hands the camera's picture, or
// a skip (no image), to its delegate. The camera runs while the screen is on screen.
//
// Laid out by the scene "ImagePickerViewController" of the storyboard "ImagePicker" in the
// framework's bundle. The screen owns its camera; the camera's delegate (this screen) and
// this screen's delegate are held weakly. Made by `controller`. Main thread.
#pragma once

#include <memory>

#include "Merrow/photo/OVCameraController.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"

class OVImagePickerViewController;

inline constexpr const char* kOVImagePickerStoryboardName = "ImagePicker";
inline constexpr const char* kOVImagePickerViewControllerId = "ImagePickerViewController";

class OVImagePickerViewControllerDelegate {
public:
    virtual ~OVImagePickerViewControllerDelegate() = default;
    // The user's answer: a picture from the camera, or none when the user skipped.
    virtual void imagePickerView(OVImagePickerViewController& controller,
                                 const std::optional<pf::UIImage>& image) = 0;
    virtual void imagePickerViewDidPressedPhotoLibrary(OVImagePickerViewController& controller) = 0;
};

class OVImagePickerViewController : public pf::UIViewController, public OVCameraControllerDelegate {
public:
    using pf::UIViewController::UIViewController;

    static std::shared_ptr<OVImagePickerViewController> controller(
        const std::shared_ptr<OVImagePickerViewControllerDelegate>& delegate, bool skipAvailable);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Actions of the storyboard's controls.
    void takePicture(pf::NSObject& sender);
    void flipCamera(pf::NSObject& sender);
    void photoLibraryPressed(pf::NSObject& sender);
    void skipButtonPressed(pf::NSObject& sender);

    // OVCameraControllerDelegate
    void cameraDidTakePicture(OVCameraController& controller, const pf::UIImage& picture) override;

    std::weak_ptr<OVImagePickerViewControllerDelegate> delegate;
    std::shared_ptr<OVCameraController> cameraController;
    bool skipAvailable = true;

    // Outlets, connected by the storyboard.
    std::weak_ptr<pf::UIButton> photoLibraryButton;
    std::weak_ptr<pf::UILabel> photoLibraryLabel;
    std::weak_ptr<pf::UIButton> skipButton;
    std::shared_ptr<pf::UIView> cameraPlaceholder;
};
