/*
 * Loads a one-button bar from a nib, dresses it in the installed theme and links its touches to a
 * closure and a fade. view() does all the setup and stops the program if the nib, an outlet or the
 * theme is missing. Afterwards the bar reacts on its own: a change of the cover button's highlight
 * runs setHighlight(), and the send action runs sendClosure.
 */
#include "Merrow/chatinputs/OVButtonInputView.hpp"

#include "Merrow/chatinputs/ChatInputsResources.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// The installed theme, which must have its input images.
std::shared_ptr<OVAppearance> installedTheme(const char* who) {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance || !appearance->inputAppearance) {
        pf::fatal(std::string(who) + ": no chat theme with input images is installed");
    }
    return appearance;
}

}  // namespace

OVButtonInputView::~OVButtonInputView() {
    // Observations end while the outlets still exist, so no highlight change can arrive at a
    // half-destroyed bar.
    observers.clear();
}

std::shared_ptr<OVButtonInputView> OVButtonInputView::view(const std::string& xibName,
                                                           const std::string& title,
                                                           std::optional<pf::UIImage> image,
                                                           std::optional<pf::UIColor> textColor,
                                                           SendClosure sendClosure) {
    // Resources are registered ahead of the nib lookup that follows.
    ov::registerChatInputsResources();
    auto nib = pf::UINib::named(xibName, ov::MerrowBundle(), pf::LookupPolicy::libraryOnly);
    if (!nib) {
        pf::fatal("OVButtonInputView: no nib \"" + xibName + "\" in the framework's bundle");
    }
    const auto views = nib->instantiate();
    auto bar = views.empty() ? nullptr : std::dynamic_pointer_cast<OVButtonInputView>(views.front());
    // The first top-level object must be the bar itself; one of another class casts to null and
    // fails here too. With the four outlets checked once, the setup below uses them without
    // further tests.
    if (!bar || !bar->inputContainer || !bar->label || !bar->sendButton || !bar->fakeButton) {
        pf::fatal("OVButtonInputView: the nib \"" + xibName + "\" holds no bar with its four outlets");
    }
    const auto theme = installedTheme("OVButtonInputView");

    bar->sendClosure = std::move(sendClosure);
    bar->label->setText(title);
    bar->inputContainer->setImage(theme->inputAppearance->inputTextContainer);
    if (image) {
        bar->sendButton->setImage(std::move(image), pf::UIControlState::normal);
    }
    // One colour serves both the icon's tint and the title, so the two match.
    const pf::UIColor colour = textColor ? *textColor : theme->mainTintColor;
    bar->sendButton->imageView()->setTintColor(colour);
    bar->label->setTextColor(colour);

    // The bar stores the observation token, so a strong capture here could keep the bar alive
    // through its own observation.
    std::weak_ptr<OVButtonInputView> weakBar = bar;
    bar->observers.push_back(bar->fakeButton->highlightedObservable().observe([weakBar](bool, bool) {
        if (auto self = weakBar.lock()) {
            // The state is read from the button itself, not from the two values the observation
            // delivers.
            self->setHighlight(self->fakeButton->isHighlighted());
        }
    }));
    return bar;
}

std::shared_ptr<OVButtonInputView> OVButtonInputView::view(const std::string& title,
                                                           std::optional<pf::UIImage> image,
                                                           std::optional<pf::UIColor> textColor,
                                                           SendClosure sendClosure) {
    return view(kDefaultXibName, title, std::move(image), std::move(textColor), std::move(sendClosure));
}

void OVButtonInputView::setHighlight(bool highlighted) {
    const pf::CGFloat alpha = highlighted ? 0.3 : 1.0;
    // The block runs at once; the animator only records it.
    pf::UIView::animate(0.2, [this, alpha] {
        // Outlets are tested here because a bar built by the constructor alone has none.
        if (label) {
            label->setAlpha(alpha);
        }
        if (sendButton) {
            sendButton->setAlpha(alpha);
        }
    });
}

void OVButtonInputView::sendButtonAction(pf::NSObject&) {
    if (sendClosure) {
        sendClosure();
    }
}
