// What the photo-library picker tells its delegate: the media the user picked, as an info
// map (the unedited picture under UIImagePickerControllerOriginalImage, a UIImage), or that
// the user cancelled. The delegate dismisses the picker. It is also the picker's navigation
// delegate, as on the platform; that part answers nothing by default. Held weakly; main
// thread.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/controllers/UINavigationControllerDelegate.hpp"

namespace pf {

class UIImagePickerController;

inline constexpr const char* UIImagePickerControllerOriginalImage = "UIImagePickerControllerOriginalImage";
inline constexpr const char* UIImagePickerControllerEditedImage = "UIImagePickerControllerEditedImage";

using UIImagePickerInfo = std::map<std::string, std::any>;

class UIImagePickerControllerDelegate : public UINavigationControllerDelegate {
public:
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                                    const UIImagePickerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(UIImagePickerController& picker) = 0;

    void navigationControllerWillShow(UINavigationController&, const std::shared_ptr<UIViewController>&,
                                      bool) override {}
};

}  // namespace pf
