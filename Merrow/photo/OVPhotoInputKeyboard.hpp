// The input of a bot message that asks for a picture: a fixed-size keyboard whose screen, the
// image picker screen (live camera, photo-library button, skip button when a skip text is
// given), slides into the input slot. It turns what happens on that screen into one answer
// through the closure given to show(): a camera or library picture, scaled so that its
// shorter side is `maxImageWidth` points, as image content; a skip as skip content with
// `skipMessage`; a photo-library access refused at the prompt just shown as the text
// "Not managed yet". It never adds context entries or send options.
//
// Made with make(), which builds the picker screen at once. The conversation screen owns the
// keyboard; the keyboard owns its picker screen, which holds the keyboard weakly as its
// delegate, so releasing the keyboard releases both. The system photo-library picker holds
// the keyboard weakly too; a pending photo-library check holds it until it answers. Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/photo/OVImagePickerViewController.hpp"
#include "platform/media/UIImagePickerControllerDelegate.hpp"
#include "platform/ui/core/UITextField.hpp"

class OVPhotoInputKeyboard : public OVSlotKeyboard,
                             public OVImagePickerViewControllerDelegate,
                             public pf::UIImagePickerControllerDelegate {
public:
    // The text answered when the user refuses photo-library access at the system prompt.
    static constexpr const char* kLibraryRefusedText = "Not managed yet";
    static constexpr pf::CGFloat kDefaultMaxImageWidth = 1000.0;

    // A keyboard without picker screen: it cannot be shown. Use make().
    OVPhotoInputKeyboard() = default;

    // A keyboard with its picker screen, whose skip button is available exactly when
    // `skipMessage` is set.
    static std::shared_ptr<OVPhotoInputKeyboard> make(pf::CGFloat maxImageWidth,
                                                      std::optional<std::string> skipMessage);

    // Made first responder again when the user cancels the photo library.
    std::weak_ptr<pf::UITextField> fakeTextField;
    // The picker screen, made once by make() and reused by every show().
    std::shared_ptr<OVImagePickerViewController> pickerController;
    // The screen that shows the keyboard: parent of the picker screen, presenter of the library.
    std::weak_ptr<pf::UIViewController> fromController;
    // The length, in points, of a sent picture's shorter side.
    pf::CGFloat maxImageWidth = 0;
    // Where every answer goes; set by show(). The send closure kept as an input object is not
    // used for answers.
    std::optional<OVInputSendClosure> didSendClosure;
    // The text of a skip answer; none when the message cannot be skipped.
    std::optional<std::string> skipMessage;

    // Keeps the closure and the showing screen, then slides the picker screen into the slot
    // as a child of `presenting`. The slot and the picker screen must exist.
    void show(const std::shared_ptr<pf::UIViewController>& presenting,
              OVInputSendClosure didSendClosure) override;
    // Slides the slot out and takes the picker screen from its parent; the closure and the
    // showing screen stay.
    void hide() override;

    // Answers with `image` scaled to maxImageWidth as image content, or, without an image,
    // with skip content holding skipMessage (empty when none). Nothing without didSendClosure.
    virtual void sendImage(const std::optional<pf::UIImage>& image);

    // OVImagePickerViewControllerDelegate
    void imagePickerView(OVImagePickerViewController& controller,
                         const std::optional<pf::UIImage>& image) override;
    // Checks photo-library access; a refusal at the prompt just shown answers "Not managed
    // yet", every other outcome presents the system library picker (editing allowed) from
    // fromController.
    void imagePickerViewDidPressedPhotoLibrary(OVImagePickerViewController& controller) override;

    // pf::UIImagePickerControllerDelegate: a pick sends the unedited picture (skip content
    // when the media has none) and closes the picker; a cancel only closes it and gives the
    // first responder back to fakeTextField.
    void imagePickerControllerDidFinishPickingMediaWithInfo(pf::UIImagePickerController& picker,
                                                            const pf::UIImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(pf::UIImagePickerController& picker) override;

private:
    void send(const OVMessageContent& content);
    // Presents the system photo-library picker from fromController, when it is still there.
    void presentPhotoLibrary();
    std::shared_ptr<OVPhotoInputKeyboard> self();
    // The picker screen, which must exist; `who` names the caller in the programming error.
    OVImagePickerViewController& requiredPicker(const char* who) const;
};
