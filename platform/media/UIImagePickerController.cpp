/*
 * Builds the picker as a navigation controller around a private grid controller. The grid chooses
 * once, when its view loads, between a note and a set of thumbnails, and each layout pass then
 * places whichever was built. A tap goes from the thumbnail's button to the grid's pick, then
 * through userPicksImage and userPicksMedia to the delegate; Cancel takes the shorter way through
 * userCancels. The grid reaches its picker through navigationController(), so outside a picker its
 * taps do nothing.
 */
#include "platform/media/UIImagePickerController.hpp"

#include <algorithm>
#include <cmath>

#include "platform/gfx/UIFont.hpp"
#include "platform/media/PHPhotoLibrary.hpp"
#include "platform/media/PhotoLibraryContents.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScrollView.hpp"

namespace pf {

namespace {

// The picker's screen: the library's pictures, four to a row with thin gaps, in a view that
// scrolls under the bar.
class PhotoGridController : public UIViewController {
public:
    static constexpr int kColumns = 4;
    static constexpr CGFloat kGap = 2;

    // The root view is itself the scroll view, which lets viewDidLayoutSubviews cast view() and
    // set the content size.
    void loadView() override { setView(UIView::make<UIScrollView>()); }

    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        setTitle(std::string(UIImagePickerController::kTitle));
        view()->setBackgroundColor(UIColor::white());
        // The Cancel target and the thumbnails' weak reference both come from this pointer, so the
        // controller must already be owned by a shared_ptr when its view loads.
        auto me = std::static_pointer_cast<PhotoGridController>(shared_from_this());
        auto cancel = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::cancel,
                                                        std::static_pointer_cast<NSObject>(me),
                                                        PF_SELECTOR(PhotoGridController, cancelTapped));
        navigationItem()->rightBarButtonItems = {cancel};

        // Only denied and restricted count as refused; while the status is not determined the
        // pictures are shown, and no prompt is asked for here.
        const auto status = PHPhotoLibrary::authorizationStatus();
        const bool refused =
            status == PHAuthorizationStatus::denied || status == PHAuthorizationStatus::restricted;
        const auto& photos = PhotoLibraryContents::shared()->photos();
        if (refused || photos.empty()) {
            m_note = UIView::make<UILabel>();
            // Refusal takes precedence: a refused library shows the no-access text even when it is
            // also empty.
            m_note->setText(std::string(refused ? UIImagePickerController::kNoAccessText
                                                : UIImagePickerController::kEmptyText));
            m_note->setNumberOfLines(0);
            m_note->setTextAlignment(NSTextAlignment::center);
            m_note->setFont(UIFont::boldSystem(20));
            m_note->setTextColor(UIColor::withWhite(0.55));
            view()->addSubview(m_note);
            return;
        }
        // The grid owns the buttons, so a strong capture in their actions would form a cycle and
        // keep the grid alive.
        std::weak_ptr<PhotoGridController> weakGrid = me;
        for (std::size_t index = 0; index < photos.size(); ++index) {
            auto thumbnail = UIView::make<UIButton>(UIButton::ButtonType::custom);
            thumbnail->accessibilityIdentifier =
                UIImagePickerController::kThumbnailIdentifierPrefix + std::to_string(index);
            thumbnail->setClipsToBounds(true);
            auto picture = UIView::make<UIImageView>();
            picture->setImage(photos[index]);
            picture->setContentMode(UIViewContentMode::scaleAspectFill);
            picture->setClipsToBounds(true);
            // The picture covers the whole button, so it has to let touches through for the button
            // to get them.
            picture->setUserInteractionEnabled(false);
            thumbnail->addSubview(picture);
            // Each action carries the index it was created with, the same number that ends the
            // thumbnail's identifier.
            thumbnail->addTarget(thumbnail,
                                 Selector("photoTapped",
                                          [weakGrid, index](NSObject&, NSObject&) {
                                              if (auto grid = weakGrid.lock()) {
                                                  grid->pick(index);
                                              }
                                          }),
                                 UIControlEvents::touchUpInside);
            view()->addSubview(thumbnail);
            m_thumbnails.push_back(thumbnail);
        }
    }

    void viewDidLayoutSubviews() override {
        UIViewController::viewDidLayoutSubviews();
        const Rect bounds = view()->bounds();
        // A note means that no thumbnails were built, so the grid arithmetic below is skipped. The
        // width leaves 20 points on each side and is held at 0 for bounds narrower than 40.
        if (m_note) {
            m_note->setFrame(Rect{20, bounds.height() / 3, std::max<CGFloat>(0, bounds.width() - 40), 60});
            return;
        }
        // Four columns have three gaps between them: a width of 375 gives (375 - 6) / 4 = 92.25,
        // floored to 92, which leaves 1 point free at the right.
        const CGFloat side = std::floor((bounds.width() - kGap * (kColumns - 1)) / kColumns);
        for (std::size_t index = 0; index < m_thumbnails.size(); ++index) {
            // The integer division and remainder are taken before the cast: index 5 is row 1,
            // column 1, and with a side of 92 its origin is (94, 94).
            const auto row = static_cast<CGFloat>(index / kColumns);
            const auto column = static_cast<CGFloat>(index % kColumns);
            const Rect frame{column * (side + kGap), row * (side + kGap), side, side};
            m_thumbnails[index]->setFrame(frame);
            // Relies on the picture being the button's first subview. Its frame is in the button's
            // coordinates, hence the zero origin.
            m_thumbnails[index]->subviews().front()->setFrame(Rect{0, 0, side, side});
        }
        // Rounds up to whole rows: 9 pictures give (9 + 3) / 4 = 3 rows, and with a side of 92 a
        // height of 3 * 94 - 2 = 280, as no gap follows the last row. The clamp keeps zero rows
        // from giving -2.
        const auto rows = static_cast<CGFloat>((m_thumbnails.size() + kColumns - 1) / kColumns);
        if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(view())) {
            scroll->setContentSize(Size{bounds.width(), std::max<CGFloat>(0, rows * (side + kGap) - kGap)});
        }
    }

    void cancelTapped() {
        if (auto picker = std::dynamic_pointer_cast<UIImagePickerController>(navigationController())) {
            picker->userCancels();
        }
    }

    void pick(std::size_t index) {
        // The library is read again at the tap, since setPhotos may have replaced its contents
        // after the grid was built. The picture sent is the one now at that index, and an index
        // past the end is ignored.
        const auto& photos = PhotoLibraryContents::shared()->photos();
        auto picker = std::dynamic_pointer_cast<UIImagePickerController>(navigationController());
        if (picker && index < photos.size()) {
            picker->userPicksImage(photos[index]);
        }
    }

private:
    std::shared_ptr<UILabel> m_note;
    std::vector<std::shared_ptr<UIButton>> m_thumbnails;
};

}  // namespace

UIImagePickerController::UIImagePickerController()
    : UINavigationController(UIViewController::make<PhotoGridController>()) {}

void UIImagePickerController::setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate) {
    // The delegate is stored in two places that must change together: here for picks and
    // cancellation, in the base class for navigation callbacks.
    m_pickerDelegate = delegate;
    UINavigationController::setDelegate(delegate);
}

void UIImagePickerController::userPicksImage(const UIImage& image) {
    // The map's values are std::any holding a UIImage, so a reader has to any_cast to exactly that
    // type.
    UIImagePickerInfo info{{UIImagePickerControllerOriginalImage, image}};
    if (allowsEditing) {
        info.emplace(UIImagePickerControllerEditedImage, image);
    }
    userPicksMedia(info);
}

void UIImagePickerController::userPicksMedia(const UIImagePickerInfo& info) {
    // The locked pointer keeps the delegate alive through the call; if the delegate is already
    // gone, the pick is dropped silently.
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
