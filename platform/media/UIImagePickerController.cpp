#include "platform/media/UIImagePickerController.hpp"

namespace pf {

UIImagePickerController::UIImagePickerController()
    : UINavigationController(std::make_shared<UIViewController>()) {}

void UIImagePickerController::setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate) {
    m_pickerDelegate = delegate;
    UINavigationController::setDelegate(delegate);
}

void UIImagePickerController::userPicksImage(const UIImage& image) {
    UIImagePickerInfo info{{UIImagePickerControllerOriginalImage, image}};
    if (allowsEditing) {
        info.emplace(UIImagePickerControllerEditedImage, image);
    }
    userPicksMedia(info);
}

void UIImagePickerController::userPicksMedia(const UIImagePickerInfo& info) {
    if (auto d = delegate()) {
        d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
    }
}

void UIImagePickerController::userCancels() {
    if (auto d = delegate()) {
        d->imagePickerControllerDidCancel(*this);
    }
}

}  // namespace pf
