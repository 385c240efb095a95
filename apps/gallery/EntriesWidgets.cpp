// Entries of the extension library's views and screens: alerts, the empty-state view, the
// onboarding carousel and the rating view.
#include <functional>

#include "NKExtensions/screens/NKOnboardingCarrousel.hpp"
#include "NKExtensions/screens/NKOnboardingPageDetailViewController.hpp"
#include "NKExtensions/screens/NKRatingView.hpp"
#include "NKExtensions/widgets/NKAlertController.hpp"
#include "NKExtensions/widgets/NKAlertShortcuts.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "apps/gallery/GalleryArt.hpp"
#include "apps/gallery/GalleryEntries.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

namespace gallery {

namespace {

// A plain white screen to present from.
std::shared_ptr<pf::UIViewController> plainScreen(Stage& stage) {
    auto screen = std::make_shared<pf::UIViewController>();
    screen->view()->setBackgroundColor(pf::UIColor::white());
    // The screen goes on the stage before it is returned, so a caller can present from it at once.
    stage.show(screen);
    return screen;
}

// Both button callbacks are empty, so the entry shows the alert without anything behind its
// buttons. Settling comes last because it has to cover the presentation that the call above it
// starts.
void alert(Stage& stage) {
    auto screen = plainScreen(stage);
    nk::showRetryAlert(
        *screen, "The bot could not be downloaded. Check your connection and try again.", [] {}, [] {});
    stage.settle();
}

void textFieldAlert(Stage& stage) {
    auto screen = plainScreen(stage);
    nk::showTextfieldAlert(*screen, std::string("Download a new bot"),
                           "You're about to download a new bot.\nPlease enter its UUID.",
                           std::string("Bot UUID"), std::nullopt, [](const std::string&) {});
    stage.settle();
}

// A plain white screen covered by the empty-state view, filled by `fill`.
void showEmptyView(Stage& stage, const std::function<void(NKEmptyView&)>& fill) {
    // The view is built, filled and sized before the stage sees the screen, so the first thing
    // shown is already complete. This is why `fill` must not count on the view being in a window.
    auto screen = std::make_shared<pf::UIViewController>();
    screen->view()->setBackgroundColor(pf::UIColor::white());
    auto empty = NKEmptyView::view();
    fill(*empty);
    empty->setFrame(screen->view()->bounds());
    // The frame is copied from the bounds the screen has before it is shown. The flexible width
    // and height let the view follow if the stage then gives the screen another size.
    empty->setAutoresizingMask(pf::UIViewAutoresizing::flexibleWidth |
                               pf::UIViewAutoresizing::flexibleHeight);
    screen->view()->addSubview(empty);
    stage.show(screen);
}

// Sets the optional parts explicitly, the unused ones to nothing, so that the picture does not
// depend on what a new view holds by default.
void emptyState(Stage& stage) {
    showEmptyView(stage, [](NKEmptyView& empty) {
        empty.setProgressIndicator(false);
        empty.setTitleStr("No conversations yet");
        empty.setSubtitleStr("Conversations you start with a bot appear here.");
        empty.setAdditionnalStr(std::nullopt);
        empty.setImage(art::star(48));
        empty.setAction("Find a bot", [] {});
    });
}

// The counterpart of `emptyState`: the same view with the progress indicator on and without
// subtitle or action. It sets no image.
void emptyStateLoading(Stage& stage) {
    showEmptyView(stage, [](NKEmptyView& empty) {
        empty.setTitleStr("Loading the bots");
        empty.setSubtitleStr(std::nullopt);
        empty.setAdditionnalStr(std::nullopt);
        empty.setAction(std::nullopt, nullptr);
        empty.setProgressIndicator(true);
    });
}

void onboarding(Stage& stage) {
    // The pages refer to their illustration by name, so the images are registered before a page is
    // made. The third page names none and shows the layout without a picture.
    art::registerHostImages();
    using Page = NKOnboardingPageDetailViewController;
    auto carousel = NKOnboardingCarrousel::controller(
        {Page::controller("Welcome", "Chat with bots that help you every day.", "onboarding_welcome"),
         Page::controller("Answer in a tap", "Pick an answer, type a word or send a photo.",
                          "onboarding_welcome"),
         Page::controller("Your data stays here", "Conversations are kept on this phone.")});
    // The tint is set before the carousel is shown, so that its first display already uses it.
    carousel->mainTintColor = pf::UIColor{0.2, 0.4, 0.6, 1};
    stage.show(carousel);
    stage.settle(1);
}

void rating(Stage& stage) {
    art::registerHostImages();
    auto screen = std::make_shared<pf::UIViewController>();
    screen->view()->setBackgroundColor(pf::UIColor::white());
    auto title = pf::UIView::make<pf::UILabel>(pf::Rect{20, 120, 335, 24});
    title->setText("How was this conversation?");
    title->setTextAlignment(pf::NSTextAlignment::center);
    screen->view()->addSubview(title);
    // A zero, a half step, a whole number and a full row. The loop bound below is the length of
    // this array and has to change with it.
    const float values[] = {0, 2.5, 4, 5};
    for (int i = 0; i < 4; ++i) {
        // Rows are 28 high and start 44 apart, at y 170, 214, 258 and 302, which leaves a gap of
        // 16 between them.
        auto row = pf::UIView::make<NKRatingView>(pf::Rect{112, 170.0 + i * 44, 150, 28});
        // Looked up by name, which works because `registerHostImages` has run at the top of this
        // entry.
        row->ratingImage = pf::UIImage::named("rating");
        row->primaryColor = pf::UIColor{1.0, 0.7, 0.1, 1};
        row->setValue(values[i]);
        screen->view()->addSubview(row);
    }
    stage.show(screen);
}

}  // namespace

// Appends to the list and leaves the entries already there alone. The functions above are local to
// this source, so an entry that is not added here cannot be reached from elsewhere.
void addWidgetEntries(std::vector<Entry>& entries) {
    entries.push_back({"alert", "An alert with Retry and Abort over a plain screen", alert, {}});
    entries.push_back({"alert_textfield", "The alert that asks for a bot's UUID", textFieldAlert, {}});
    entries.push_back({"empty_state", "The empty-state view: icon, title, subtitle, action", emptyState, {}});
    entries.push_back({"empty_state_loading", "The empty-state view while loading", emptyStateLoading, {}});
    entries.push_back({"onboarding", "The onboarding carousel on its first page", onboarding, {}});
    entries.push_back({"rating", "Rating views at 0, 2.5, 4 and 5", rating, {}});
}

}  // namespace gallery
