// The system's photo-library picker: a navigation controller showing the user's pictures, those
// of the simulated library (PhotoLibraryContents), as a grid of square thumbnails under the
// title "Photos", with "Cancel" in its bar. Tapping a thumbnail picks that picture (the info
// map holds it unedited, and the edited crop when editing is allowed); "Cancel" cancels; each
// tells the delegate, which dismisses the picker. An empty library shows "No Photos"; a
// library the user refused shows that the application has no access to it. The drivers stand
// for the user in tests that do not go through the window.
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
    static constexpr const char* kTitle = "Photos";
    static constexpr const char* kEmptyText = "No Photos";
    static constexpr const char* kNoAccessText = "This app does not have access to your photos.";
    // The accessibility identifier of the thumbnail of photo N (from 0): "photo.N".
    static constexpr const char* kThumbnailIdentifierPrefix = "photo.";

    UIImagePickerController();

    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return m_pickerDelegate.lock(); }
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate);

    UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::photoLibrary;
    bool allowsEditing = false;

    // --- what the user does (the grid's thumbnails and Cancel call these too) ---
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
