/*
 * Drives the mail and message composers, the document preview and the photo picker, and checks
 * what they tell their delegates or ask of their data source. Small listener types record the
 * calls so that a test can compare them afterwards. What a person would do is played either by
 * calling methods such as finish() and userPicksImage(), or by tapping at points in a real window.
 * Presenting and dismissing are completed by running the virtual clock, so tests run it until idle
 * before checking which controller is on screen.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/media/MFMailComposeViewController.hpp"
#include "platform/media/MFMessageComposeViewController.hpp"
#include "platform/media/MessageUIServices.hpp"
#include "platform/media/PhotoLibraryContents.hpp"
#include "platform/media/QLPreviewController.hpp"
#include "platform/media/SystemPermissions.hpp"
#include "platform/media/UIImagePickerController.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

class MediaControllersTest : public test::VirtualClockTest {};

// Keeps a copy of each result with its optional error, in the order heard, so that nothing refers
// to the composer's arguments after the call.
struct MailListener : MFMailComposeViewControllerDelegate {
    std::vector<std::pair<MFMailComposeResult, std::optional<Error>>> heard;
    void mailComposeController(MFMailComposeViewController&, MFMailComposeResult result,
                               const std::optional<Error>& error) override {
        heard.emplace_back(result, error);
    }
};

struct MessageListener : MFMessageComposeViewControllerDelegate {
    std::vector<MessageComposeResult> heard;
    void messageComposeViewController(MFMessageComposeViewController&, MessageComposeResult result) override {
        heard.push_back(result);
    }
};

TEST_F(MediaControllersTest, composersReportWhetherTheDeviceCanSendAndResetWithTheContext) {
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    // The static questions read these flags anew each time they are asked, so changing the shared
    // service takes effect at once.
    MessageUIServices::shared()->canSendMail = false;
    MessageUIServices::shared()->canSendText = false;
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());
    // Resetting the context drops the altered settings: the next lookup sees a service that can
    // send again. Code that kept an older shared() pointer would not be looking at that one.
    ServiceContext::current().reset();
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
}

// Covers the form's values, the result callbacks and the delegate's lifetime. The test holds the
// listener itself, since the composer does not keep it alive.
TEST_F(MediaControllersTest, mailComposerKeepsItsFormAndTellsEveryResultToItsWeakDelegate) {
    auto composer = std::make_shared<MFMailComposeViewController>();
    auto listener = std::make_shared<MailListener>();
    composer->setMailComposeDelegate(listener);
    composer->setToRecipients({"a@example.org", "b@example.org"});
    composer->setSubject("Hello");
    composer->setMessageBody("Body", false);
    EXPECT_EQ(composer->toRecipients(), (std::vector<std::string>{"a@example.org", "b@example.org"}));
    EXPECT_EQ(composer->subject(), "Hello");
    EXPECT_EQ(composer->messageBody(), "Body");
    EXPECT_FALSE(composer->isHTML());
    EXPECT_TRUE(composer->topViewController()) << "the form sits in the navigation controller";

    const MFMailComposeResult results[] = {MFMailComposeResult::cancelled, MFMailComposeResult::saved,
                                           MFMailComposeResult::sent, MFMailComposeResult::failed};
    for (auto result : results) {
        // One composer is finished several times. Each call reaches the delegate, as nothing in
        // the composer blocks a further result.
        composer->finish(result);
    }
    composer->finish(MFMailComposeResult::failed, Error{"mail", 3, "offline"});
    // Four results without an error from the loop and one with an error make five. The first four
    // must carry an empty optional, even the plain failed one, so a failed result does not bring
    // an error by itself.
    ASSERT_EQ(listener->heard.size(), 5u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(listener->heard[i].first, results[i]);
        EXPECT_FALSE(listener->heard[i].second);
    }
    ASSERT_TRUE(listener->heard[4].second);
    EXPECT_EQ(listener->heard[4].second->localizedDescription, "offline");

    // This is the last strong reference, so the listener is destroyed here and the composer's weak
    // reference reads as empty.
    listener.reset();
    EXPECT_FALSE(composer->mailComposeDelegate());
    composer->finish(MFMailComposeResult::sent);  // nobody to tell, nothing happens
}

TEST_F(MediaControllersTest, messageComposerKeepsItsFormAndTellsEveryResult) {
    auto composer = std::make_shared<MFMessageComposeViewController>();
    auto listener = std::make_shared<MessageListener>();
    composer->setMessageComposeDelegate(listener);
    // recipients and body are optionals assigned directly, and they still hold their values after
    // three results, so finishing does not clear the form.
    composer->recipients = std::vector<std::string>{"+3312345678"};
    composer->body = "Hi";
    for (auto result :
         {MessageComposeResult::cancelled, MessageComposeResult::sent, MessageComposeResult::failed}) {
        composer->finish(result);
    }
    EXPECT_EQ(listener->heard,
              (std::vector<MessageComposeResult>{MessageComposeResult::cancelled, MessageComposeResult::sent,
                                                 MessageComposeResult::failed}));
    EXPECT_EQ(composer->recipients->front(), "+3312345678");
    EXPECT_EQ(*composer->body, "Hi");
}

// The address is optional so that an item with no URL at all can be put to the preview code.
struct FileItem : QLPreviewItem {
    std::optional<Url> url;
    explicit FileItem(std::optional<Url> u) : url(std::move(u)) {}
    std::optional<Url> previewItemURL() const override { return url; }
};

// The asked counter rises whenever the number of items is requested, which lets a test see when
// the preview consults its source.
struct Files : QLPreviewControllerDataSource {
    std::vector<std::shared_ptr<QLPreviewItem>> items;
    int asked = 0;
    long numberOfPreviewItems(QLPreviewController&) override {
        ++asked;
        return static_cast<long>(items.size());
    }
    std::shared_ptr<QLPreviewItem> previewController(QLPreviewController&, long index) override {
        // There is no bounds check here, so the caller must stay below the count that
        // numberOfPreviewItems reported.
        return items[static_cast<std::size_t>(index)];
    }
};

TEST_F(MediaControllersTest, previewAsksItsDataSourceWhenAppearingAndAtEachReload) {
    auto files = std::make_shared<Files>();
    auto first = std::make_shared<FileItem>(Url::parse("file:///tmp/a.pdf"));
    files->items = {first};
    auto preview = std::make_shared<QLPreviewController>();
    preview->setDataSource(files);
    // Setting the data source loads nothing yet; the item stays null until the controller begins
    // to appear.
    EXPECT_EQ(preview->currentPreviewItem(), nullptr);
    // Stands in for putting the preview on screen. It makes the controller ask for the count once
    // and settle on the first item.
    preview->beginAppearanceTransition(true, false);
    EXPECT_EQ(files->asked, 1);
    EXPECT_EQ(preview->currentPreviewItem(), first);

    auto second = std::make_shared<FileItem>(Url::parse("file:///tmp/b.txt"));
    files->items = {second};
    preview->reloadData();
    // The count covers explicit reloads only: the load made on appearing is not included, so it is
    // 1 and not 2.
    EXPECT_EQ(preview->reloadDataCount(), 1);
    EXPECT_EQ(preview->currentPreviewItem(), second);
    // Index 3 lies past the single item. The preview has to answer null without passing that index
    // to Files, which would read beyond its vector.
    preview->setCurrentPreviewItemIndex(3);
    EXPECT_EQ(preview->currentPreviewItem(), nullptr);
}

TEST_F(MediaControllersTest, canPreviewFollowsTheFileKindAllowList) {
    struct Case {
        std::optional<const char*> url;
        bool previewable;
    };
    // The extension is compared without regard to case, so report.PDF passes. A matching extension
    // does not help an https address, and an item without a URL is refused too.
    const Case cases[] = {
        {"file:///docs/report.PDF", true},    {"file:///docs/notes.txt", true},
        {"file:///docs/tool.exe", false},     {"file:///docs/noextension", false},
        {"https://example.org/a.pdf", false}, {std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.value_or("(none)"));
        FileItem item(c.url ? Url::parse(*c.url) : std::nullopt);
        EXPECT_EQ(QLPreviewController::canPreview(item), c.previewable);
    }
}

// Both callbacks dismiss the picker from inside the delegate call, so the picker has to cope with
// its dismissal starting before its own notification returns.
struct PickerListener : UIImagePickerControllerDelegate {
    std::vector<UIImagePickerInfo> picked;
    int cancels = 0;
    void imagePickerControllerDidFinishPickingMediaWithInfo(UIImagePickerController& picker,
                                                            const UIImagePickerInfo& info) override {
        picked.push_back(info);
        picker.dismiss(true);
    }
    void imagePickerControllerDidCancel(UIImagePickerController& picker) override {
        ++cancels;
        picker.dismiss(true);
    }
};

TEST_F(MediaControllersTest, pickerTellsItsDelegateWhatTheUserDidAndTheDelegateDismissesIt) {
    auto host = std::make_shared<UIViewController>();
    auto picker = std::make_shared<UIImagePickerController>();
    auto listener = std::make_shared<PickerListener>();
    picker->setDelegate(listener);
    // Set before the pick, because it makes the picker add an edited image next to the original in
    // the info.
    picker->allowsEditing = true;
    EXPECT_EQ(picker->sourceType, UIImagePickerControllerSourceType::photoLibrary);
    // The cast reaches the navigation delegate base of the listener, so both sides are pointers of
    // the same type and the comparison is about the same object.
    EXPECT_EQ(std::static_pointer_cast<UINavigationControllerDelegate>(listener),
              picker->UINavigationController::delegate())
        << "the picker's delegate is its navigation delegate too";

    host->present(picker, true);
    clock.runUntilIdle();
    picker->userPicksImage(UIImage(std::make_shared<Bitmap>(4, 3)));
    // The dismissal has begun but its transition still waits for the clock. The host lets go of
    // the picker only after the next run.
    EXPECT_TRUE(picker->isBeingDismissed());
    clock.runUntilIdle();
    EXPECT_FALSE(host->presentedViewController());
    ASSERT_EQ(listener->picked.size(), 1u);
    // The pointer form of any_cast gives null on a wrong type where the reference form would
    // throw, so the assertion below can report it.
    const auto* original =
        std::any_cast<UIImage>(&listener->picked[0].at(UIImagePickerControllerOriginalImage));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->size(), (Size{4, 3}));
    EXPECT_TRUE(listener->picked[0].count(UIImagePickerControllerEditedImage));

    // The info is delivered as given, with no original image added for a movie. The picker has
    // already been dismissed, yet it still reports to its delegate, which raises the count to two.
    picker->userPicksMedia({{"UIImagePickerControllerMediaType", std::string("public.movie")}});
    ASSERT_EQ(listener->picked.size(), 2u);
    EXPECT_FALSE(listener->picked[1].count(UIImagePickerControllerOriginalImage));

    picker->userCancels();
    EXPECT_EQ(listener->cancels, 1);
}

// Searches depth first, testing the view itself before its children in subview order. It returns
// the first match, or null when the whole subtree has none.
std::shared_ptr<UIView> withIdentifier(const std::shared_ptr<UIView>& view, const std::string& identifier) {
    if (view->accessibilityIdentifier == identifier) {
        return view;
    }
    for (const auto& child : view->subviews()) {
        if (auto found = withIdentifier(child, identifier)) {
            return found;
        }
    }
    return nullptr;
}

// The picker as a person sees it: the library's pictures under "Photos", a tap on one picks
// it, "Cancel" in the bar cancels, all through the window.
TEST_F(MediaControllersTest, thePickerShowsTheLibrarysPhotosAndTakesATapOnOneOrOnCancel) {
    // Screen and window get the same size, so the layout and the tap points share one coordinate
    // range.
    UIScreen::main().setBounds(Rect{0, 0, 375, 667});
    auto window = UIView::make<UIWindow>(Rect{0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto host = std::make_shared<UIViewController>();
    window->setRootViewController(host);
    std::vector<UIImage> photos;
    // The sides differ so that a picked image reveals its index by its size: index 1 is 20 by 21.
    for (int side : {10, 20, 30, 40, 50}) {
        photos.emplace_back(std::make_shared<Bitmap>(side, side + 1));
    }
    PhotoLibraryContents::shared()->setPhotos(photos);
    auto listener = std::make_shared<PickerListener>();
    // Each call presents a new picker from the same host. The clock run finishes the presentation,
    // and the forced layout gives the views their frames, without which the tap points would be
    // meaningless.
    auto open = [&] {
        auto picker = std::make_shared<UIImagePickerController>();
        picker->setDelegate(listener);
        host->present(picker, false);
        clock.runUntilIdle();
        window->layoutIfNeeded();
        return picker;
    };
    // Converting to a null view gives window coordinates, which is what tapAt works with.
    auto centre = [](const UIView& view) {
        const Rect b = view.bounds();
        return view.convert(Point{b.midX(), b.midY()}, nullptr);
    };

    auto picker = open();
    auto grid = picker->topViewController();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->title(), "Photos");
    // Four to a row under the bar, each a square.
    std::vector<std::shared_ptr<UIView>> thumbnails;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        // Identifiers count from zero in library order, so photo.0 is the first picture.
        auto found = withIdentifier(grid->view(), "photo." + std::to_string(i));
        ASSERT_TRUE(found) << i;
        thumbnails.push_back(found);
    }
    const Rect first = thumbnails[0]->convert(thumbnails[0]->bounds(), nullptr);
    EXPECT_GE(first.minY(), picker->navigationBar()->frame().maxY());
    EXPECT_EQ(first.width(), first.height());
    // With four in a row, indexes 0 to 3 share a centre height and index 4 starts the next row,
    // more than one thumbnail height further down.
    EXPECT_EQ(centre(*thumbnails[3]).y, centre(*thumbnails[0]).y);
    EXPECT_GT(centre(*thumbnails[4]).y, centre(*thumbnails[0]).y + first.height());

    // The tap goes through the window's hit testing to the second thumbnail, so the delegate must
    // receive the 20 by 21 picture. Its callback then dismisses the picker.
    test::tapAt(*window, centre(*thumbnails[1]));
    clock.runUntilIdle();
    ASSERT_EQ(listener->picked.size(), 1u);
    const auto* original =
        std::any_cast<UIImage>(&listener->picked[0].at(UIImagePickerControllerOriginalImage));
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(original->size(), (Size{20, 21}));
    EXPECT_FALSE(host->presentedViewController());

    // The host has nothing presented at this point, as checked above, so it is free to present a
    // second picker.
    picker = open();
    const auto& items = picker->navigationBar()->rightItemViews();
    ASSERT_EQ(items.size(), 1u);
    auto cancel = std::dynamic_pointer_cast<UIButton>(items[0]);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->currentTitle(), "Cancel");
    test::tapAt(*window, centre(*cancel));
    clock.runUntilIdle();
    EXPECT_EQ(listener->cancels, 1);
    EXPECT_FALSE(host->presentedViewController());

    // An empty library, and one the user refused, say so.
    struct Case {
        std::vector<UIImage> photos;
        int status;
        std::string note;
    };
    // The first case has access, status 3, but no pictures. The second keeps the five pictures and
    // changes the status to 2, so the missing thumbnails there can only come from the refusal.
    const Case cases[] = {
        {{}, 3, "No Photos"},
        {photos, 2, "This app does not have access to your photos."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        // Contents and permission are both set before open(), so the new picker finds them when it
        // builds its screen.
        PhotoLibraryContents::shared()->setPhotos(c.photos);
        SystemPermissions::shared()->setStatus(SystemPermissions::Kind::photoLibrary, c.status);
        picker = open();
        auto root = picker->topViewController()->view();
        EXPECT_FALSE(withIdentifier(root, "photo.0"));
        bool noted = false;
        for (const auto& child : root->subviews()) {
            auto label = std::dynamic_pointer_cast<UILabel>(child);
            // A child that is not a label casts to null and is skipped. The frame must not be
            // empty, since a label with the right text but no area would not be seen.
            noted = noted || (label && label->text() == c.note && !label->frame().isEmpty());
        }
        EXPECT_TRUE(noted);
        // The listener dismisses the picker on cancel, and the clock run completes it, leaving the
        // host free for the next case.
        picker->userCancels();
        clock.runUntilIdle();
    }
}

}  // namespace
}  // namespace pf
