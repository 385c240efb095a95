#include "Merrow/photo/OVPhotoResources.hpp"

#include "Merrow/photo/OVImagePickerViewController.hpp"
#include "Merrow/photo/OVImageViewerController.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/Selector.hpp"

namespace ov {

namespace {

// The viewer's view: a screen-sized scroll view on white (zoom 1 to 3, the viewer as delegate)
// holding the image view, shown aspect-fit and open to touches; a white activity indicator in
// the middle that hides when stopped; and the close button in a 44-point blurred box at the
// top left.
std::shared_ptr<pf::UIView> makeImageViewerView(pf::UIViewController& owner) {
    const pf::Rect screen{0, 0, 375, 667};
    const auto flexible = pf::UIViewAutoresizing::flexibleWidth | pf::UIViewAutoresizing::flexibleHeight;
    auto root = pf::UIView::make(screen);
    root->setBackgroundColor(pf::UIColor::white());

    auto scroll = pf::UIView::make<pf::UIScrollView>(screen);
    scroll->setAutoresizingMask(flexible);
    scroll->minimumZoomScale = 1;
    scroll->maximumZoomScale = 3;
    scroll->showsHorizontalScrollIndicator = false;
    scroll->showsVerticalScrollIndicator = false;
    root->addSubview(scroll);

    auto image = pf::UIView::make<pf::UIImageView>(screen);
    image->setAutoresizingMask(flexible);
    image->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    image->setUserInteractionEnabled(true);
    scroll->addSubview(image);
    scroll->setContentSize(screen.size);

    auto indicator = pf::UIView::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorView::Style::gray);
    indicator->setHidesWhenStopped(true);
    indicator->setCenter(pf::Point{screen.midX(), screen.midY()});
    root->addSubview(indicator);

    auto box = pf::UIView::make<pf::UIVisualEffectView>(pf::UIBlurEffect{pf::UIBlurEffect::Style::light});
    box->setFrame(pf::Rect{16, 32, 44, 44});
    auto close = pf::UIView::make<pf::UIButton>(pf::Rect{0, 0, 44, 44});
    close->setTitle(std::string("✕"), pf::UIControlState::normal);
    close->setTitleColor(pf::UIColor::black(), pf::UIControlState::normal);
    box->contentView()->addSubview(close);
    root->addSubview(box);

    if (auto* viewer = dynamic_cast<OVImageViewerController*>(&owner)) {
        auto self = std::static_pointer_cast<OVImageViewerController>(viewer->shared_from_this());
        scroll->setDelegate(self);
        close->addTarget(self,
                         pf::Selector("closeButtonPressed", &OVImageViewerController::closeButtonPressed),
                         pf::UIControlEvents::touchUpInside);
        viewer->scrollView = scroll;
        viewer->imageView = image;
        viewer->activityIndicator = indicator;
        viewer->closeButton = close;
        viewer->closeButtonContainer = box;
    }
    return root;
}

// The view of the image picker's scene, kept inside its storyboard.
constexpr const char* kImagePickerSceneViewNib = "ImagePicker.ImagePickerViewController.view";

// The picker's view, dark as a camera is: the camera area over the top, then a bar with the
// photo-library button and its label on the left, the take-picture button in the middle and
// the flip button on the right, and the skip button under the bar, all drawn in white. The
// view holds its height of 300 points by a constraint, so that the input slot fits it whatever
// the slot held before.
std::shared_ptr<pf::UIView> makeImagePickerView(pf::UIViewController& owner) {
    constexpr pf::CGFloat kHeight = 300;
    auto root = pf::UIView::make(pf::Rect{0, 0, 375, kHeight});
    root->setBackgroundColor(pf::UIColor::black());
    root->addConstraint(root->heightAnchor().constraint(kHeight));
    auto camera = pf::UIView::make(pf::Rect{0, 0, 375, 200});
    camera->setBackgroundColor(pf::UIColor::black());
    camera->setAutoresizingMask(pf::UIViewAutoresizing::flexibleWidth);
    root->addSubview(camera);

    auto library = pf::UIView::make<pf::UIButton>(pf::Rect{16, 212, 44, 44});
    library->setTitle(std::string("▦"), pf::UIControlState::normal);
    auto libraryLabel = pf::UIView::make<pf::UILabel>(pf::Rect{8, 258, 120, 18});
    libraryLabel->setFont(pf::UIFont::system(12));
    libraryLabel->setTextColor(pf::UIColor::white());
    auto shutter = pf::UIView::make<pf::UIButton>(pf::Rect{157, 206, 60, 60});
    shutter->setTitle(std::string("●"), pf::UIControlState::normal);
    auto flip = pf::UIView::make<pf::UIButton>(pf::Rect{315, 212, 44, 44});
    flip->setTitle(std::string("⟲"), pf::UIControlState::normal);
    auto skip = pf::UIView::make<pf::UIButton>(pf::Rect{137, 270, 100, 28});
    for (const auto& button : {library, shutter, flip, skip}) {
        button->setTitleColor(pf::UIColor::white(), pf::UIControlState::normal);
    }
    for (const auto& part :
         std::vector<std::shared_ptr<pf::UIView>>{library, libraryLabel, shutter, flip, skip}) {
        root->addSubview(part);
    }

    if (auto* picker = dynamic_cast<OVImagePickerViewController*>(&owner)) {
        auto self = std::static_pointer_cast<OVImagePickerViewController>(picker->shared_from_this());
        const auto up = pf::UIControlEvents::touchUpInside;
        shutter->addTarget(
            self, pf::Selector("takePictureWithSender:", &OVImagePickerViewController::takePicture), up);
        flip->addTarget(self, pf::Selector("flipCameraWithSender:", &OVImagePickerViewController::flipCamera),
                        up);
        library->addTarget(
            self, pf::Selector("photoLibraryPressed:", &OVImagePickerViewController::photoLibraryPressed),
            up);
        skip->addTarget(
            self, pf::Selector("skipButtonPressed:", &OVImagePickerViewController::skipButtonPressed), up);
        picker->cameraPlaceholder = camera;
        picker->photoLibraryButton = library;
        picker->photoLibraryLabel = libraryLabel;
        picker->skipButton = skip;
    }
    return root;
}

pf::UIStoryboard::Definition imagePickerStoryboard() {
    pf::UIStoryboard::Definition definition;
    definition.scenes[kOVImagePickerViewControllerId].make = [] {
        return std::make_shared<OVImagePickerViewController>(std::string(kImagePickerSceneViewNib),
                                                             MerrowBundle());
    };
    return definition;
}

}  // namespace

void registerPhotoResources() {
    auto bundle = MerrowBundle();
    auto registry = pf::ResourceRegistry::shared();
    if (!registry->has(pf::kNibKind, bundle->name(), kOVImageViewerControllerNibName)) {
        pf::UIViewController::registerNib(bundle->name(), kOVImageViewerControllerNibName,
                                          makeImageViewerView);
    }
    if (!registry->has(pf::kNibKind, bundle->name(), kImagePickerSceneViewNib)) {
        pf::UIViewController::registerNib(bundle->name(), kImagePickerSceneViewNib, makeImagePickerView);
    }
    if (!registry->has(pf::kStoryboardKind, bundle->name(), kOVImagePickerStoryboardName)) {
        pf::UIStoryboard::registerStoryboard(bundle->name(), kOVImagePickerStoryboardName,
                                             imagePickerStoryboard());
    }
}

}  // namespace ov
