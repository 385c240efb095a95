// The system's photo-library picker: a navigation controller showing the user's pictures.
// Nothing is browsed here: the drivers stand for the user, who picks a picture (the info map
// holds it unedited, and the edited crop when editing is allowed), picks media without a
// picture, or cancels; each tells the delegate, which dismisses the picker.
//
// The delegate is weak and is also the navigation delegate; main thread.
#pragma once

#include <memory>

#include "platform/gfx/UIImage.hpp"
#include "platform/media/UIImagePickerControllerDelegate.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

namespace pf {

enum class UIImagePickerControllerSourceType : int { photoLibrary = 0, camera = 1, savedPhotosAlbum = 2 };

class UIImagePickerController : public UINavigationController {
public:
    UIImagePickerController();

    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return m_pickerDelegate.lock(); }
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate);

    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::photoLibrary;
    bool allowsEditing = false;

    // --- drivers: what the user does ---
    // Picks `image`: the info holds it as the original and, with editing allowed, as the
    // edited picture too.
    void userPicksImage(const UIImage& image);
    // Picks media that the info describes as it is (for example without an original picture).
    void userPicksMedia(const UIImagePickerInfo& info);
    void userCancels();

private:
    std::weak_ptr<UIImagePickerControllerDelegate> m_pickerDelegate;
};

}  // namespace pf
