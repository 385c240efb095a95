/*
 * Turns events from the picker screen and the system photo library into answers: sendImage()
 * builds image or skip content, and send() passes it to the closure that show() stored. A press on
 * the library button runs an access check first, then presents the system picker from the screen
 * given to show(). That screen is held weakly, so a late answer from the check may find it gone.
 */
#include "Merrow/photo/OVPhotoInputKeyboard.hpp"

#include <any>
#include <string>
#include <vector>

#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/photo/OVPhotoAuthorizationsManager.hpp"
#include "NKExtensions/ui/UIImageHelpers.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/media/UIImagePickerController.hpp"
#include "platform/runtime/Error.hpp"

std::shared_ptr<OVPhotoInputKeyboard> OVPhotoInputKeyboard::make(pf::CGFloat maxImageWidth,
                                                                 std::optional<std::string> skipMessage) {
    auto keyboard = std::make_shared<OVPhotoInputKeyboard>();
    keyboard->maxImageWidth = maxImageWidth;
    keyboard->skipMessage = std::move(skipMessage);
    // The keyboard passes itself as delegate, so it must already be owned by a shared_ptr. An
    // empty skip text still counts as one: the flag is false for nullopt alone.
    keyboard->pickerController =
        OVImagePickerViewController::controller(keyboard, keyboard->skipMessage.has_value());
    return keyboard;
}

std::shared_ptr<OVPhotoInputKeyboard> OVPhotoInputKeyboard::self() {
    return std::static_pointer_cast<OVPhotoInputKeyboard>(shared_from_this());
}

// The dereference at the end relies on pf::fatal not returning.
OVImagePickerViewController& OVPhotoInputKeyboard::requiredPicker(const char* who) const {
    if (!pickerController) {
        pf::fatal(std::string("OVPhotoInputKeyboard: ") + who +
                  " needs the picker screen; make the keyboard with make()");
    }
    return *pickerController;
}

void OVPhotoInputKeyboard::show(const std::shared_ptr<pf::UIViewController>& presenting,
                                OVInputSendClosure closure) {
    auto& slot = requiredInputView("OVPhotoInputKeyboard");
    requiredPicker("show");
    // Stored before the screen slides in, so that an answer from it already has somewhere to go.
    didSendClosure = std::move(closure);
    fromController = presenting;
    slot.addControllerAndAnimation(presenting, pickerController);
}

void OVPhotoInputKeyboard::hide() {
    auto& slot = requiredInputView("OVPhotoInputKeyboard");
    auto& picker = requiredPicker("hide");
    slot.removeSubviewWithAnimation();
    picker.removeFromParent();
}

void OVPhotoInputKeyboard::send(const OVMessageContent& content) {
    if (!didSendClosure) {
        return;
    }
    // A copy: the answer may replace the keyboard's closure while it runs.
    auto closure = *didSendClosure;
    closure(content, std::vector<OVContextObject>{}, nullptr);
}

void OVPhotoInputKeyboard::sendImage(const std::optional<pf::UIImage>& image) {
    // send() tests this too; testing here as well avoids scaling a picture that nobody will
    // receive.
    if (!didSendClosure) {
        return;
    }
    if (image) {
        send(ov::toMessageContent(nk::resizeImageWithMinValue(*image, maxImageWidth)));
    } else {
        // A library pick without a usable picture also ends here, even when the message has no
        // skip text; the skip content then holds an empty string.
        send(OVMessageContent(OVMessageContent::Skip{skipMessage.value_or("")}));
    }
}

void OVPhotoInputKeyboard::imagePickerView(OVImagePickerViewController&,
                                           const std::optional<pf::UIImage>& image) {
    sendImage(image);
}

void OVPhotoInputKeyboard::imagePickerViewDidPressedPhotoLibrary(OVImagePickerViewController&) {
    // The check may answer on a later turn: the completion keeps the keyboard until then.
    auto keyboard = self();
    // The manager may go at the end of this statement: its check captures the completion, not the
    // manager.
    std::make_shared<OVPhotoAuthorizationsManager>()->checkPhotoLibraryAuthorization(
        [keyboard](bool granted, bool justAsked) {
            // Of the four outcomes, just (granted false, just asked true) sends the text. An
            // earlier refusal arrives as (false, false) and goes on to the picker.
            if (justAsked && !granted) {
                keyboard->send(OVMessageContent::text(kLibraryRefusedText, false));
                return;
            }
            // Access refused earlier: the system picker itself tells the user it has none.
            keyboard->presentPhotoLibrary();
        });
}

void OVPhotoInputKeyboard::presentPhotoLibrary() {
    auto from = fromController.lock();
    if (!from) {
        return;
    }
    auto picker = std::make_shared<pf::UIImagePickerController>();
    picker->setDelegate(std::static_pointer_cast<pf::UIImagePickerControllerDelegate>(self()));
    picker->allowsEditing = true;
    picker->sourceType = pf::UIImagePickerControllerSourceType::photoLibrary;
    nk::presentController(*from, picker);
}

void OVPhotoInputKeyboard::imagePickerControllerDidFinishPickingMediaWithInfo(
    pf::UIImagePickerController& picker, const pf::UIImagePickerInfo& info) {
    // The unedited picture: the crop made in the editing step is not sent.
    std::optional<pf::UIImage> original;
    // A missing key and a value of another type both leave `original` empty: any_cast on a pointer
    // returns null instead of throwing. sendImage() then answers with skip content.
    if (auto it = info.find(pf::UIImagePickerControllerOriginalImage); it != info.end()) {
        if (const auto* image = std::any_cast<pf::UIImage>(&it->second)) {
            original = *image;
        }
    }
    sendImage(original);
    nk::dismissController(picker);
}

void OVPhotoInputKeyboard::imagePickerControllerDidCancel(pf::UIImagePickerController& picker) {
    // A cancel sends no answer, so the stored closure stays in place for a later one.
    nk::dismissController(picker);
    if (auto field = fakeTextField.lock()) {
        field->becomeFirstResponder();
    }
}
