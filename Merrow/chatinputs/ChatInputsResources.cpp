/*
 * Builds the chat's two input bars in code and registers the makers as nibs. Each maker creates a
 * bar, places its subviews, points the button actions at the bar and fills the bar's outlets
 * before returning it as the one top-level object. The answer bar relies on autoresizing masks,
 * the text bar mainly on constraints and a stack view. registerChatInputsResources() has to run
 * before either nib is loaded by name.
 */
#include "Merrow/chatinputs/ChatInputsResources.hpp"

#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace ov {

namespace {

// Width and height follow the superview, while the four margins keep the values they have in the
// starting frames.
constexpr auto kFlexibleSize = pf::UIViewAutoresizing::flexibleWidth | pf::UIViewAutoresizing::flexibleHeight;

// The answer bar, 56 points high: the background image inset by 8 and 4 points, the title on
// the left, the send button on the right, and over everything a clear button that takes the
// touches and sends.
std::vector<std::shared_ptr<pf::UIView>> makeButtonInputView(const std::shared_ptr<pf::UIResponder>&) {
    // The responder argument goes unused in both makers, because the button actions target the bar
    // itself. The masks below start from this 320 by 56 frame, so the subviews' frames have to
    // change together with it.
    auto bar = pf::UIView::make<OVButtonInputView>(pf::Rect{0, 0, 320, 56});
    bar->setBackgroundColor(pf::UIColor::clear());
    bar->addConstraint(bar->heightAnchor().constraint(56.0));

    // In a bar 375 points wide the background becomes 359 wide and the label 287, and the send
    // button moves from x 264 to 319.
    auto container = pf::UIView::make<pf::UIImageView>(pf::Rect{8, 4, 304, 48});
    container->setAutoresizingMask(kFlexibleSize);
    auto label = pf::UIView::make<pf::UILabel>(pf::Rect{24, 4, 232, 48});
    label->setAutoresizingMask(kFlexibleSize);
    label->setFont(pf::UIFont::system(17, pf::UIFont::Weight::medium));
    auto send = pf::UIView::make<pf::UIButton>(pf::Rect{264, 8, 40, 40});
    // Horizontally only the left margin gives way, which keeps the button 16 points from the right
    // edge. The equal top and bottom margins of 8 share any change in height, so it stays centred.
    send->setAutoresizingMask(pf::UIViewAutoresizing::flexibleLeftMargin |
                              pf::UIViewAutoresizing::flexibleTopMargin |
                              pf::UIViewAutoresizing::flexibleBottomMargin);
    // Without the image file the bar is still built, with an empty send button. Template rendering
    // keeps only the image's shape and draws it in the tint colour.
    if (auto image = pf::UIImage::named(kButtonInputViewSendImageName, MerrowBundle())) {
        send->setImage(image->withRenderingMode(pf::UIImageRenderingMode::alwaysTemplate),
                       pf::UIControlState::normal);
    }
    send->setUserInteractionEnabled(false);
    auto fake = pf::UIView::make<pf::UIButton>(bar->bounds());
    fake->setAutoresizingMask(kFlexibleSize);
    fake->setBackgroundColor(pf::UIColor::clear());
    fake->addTarget(bar, pf::Selector("sendButton:", &OVButtonInputView::sendButtonAction),
                    pf::UIControlEvents::touchUpInside);

    // Later subviews lie in front: the clear button has to stay last to cover the others, and the
    // background first or it would hide the title.
    for (const auto& part : std::vector<std::shared_ptr<pf::UIView>>{container, label, send, fake}) {
        bar->addSubview(part);
    }
    bar->inputContainer = container;
    bar->label = label;
    bar->sendButton = send;
    bar->fakeButton = fake;
    return {bar};
}

// The text bar: an attachment area 36 points wide and the input area side by side, 8 points
// from the bar's sides. In the input area the background image sits 4 points from the top and
// the bottom, the text view 8 points from the top with its height constraint, the placeholder
// over the text view's first line and the 36-point send button 4 points from the right and 8
// from the bottom. The bar is thus 16 points taller than its text view.
std::vector<std::shared_ptr<pf::UIView>> makeTextInputView(const std::shared_ptr<pf::UIResponder>&) {
    auto bar = pf::UIView::make<OVTextInputView>(pf::Rect{0, 0, 320, 52});
    bar->setBackgroundColor(pf::UIColor::clear());

    auto row = pf::UIView::make<pf::UIStackView>(pf::Rect{8, 0, 304, 52});
    row->setAxis(pf::UILayoutConstraintAxis::horizontal);
    row->setAlignment(pf::UIStackViewAlignment::fill);
    row->setSpacing(4);
    // Otherwise the starting frame would become constraints of its own and clash with the pins
    // below once the bar is not 320 wide.
    row->setTranslatesAutoresizingMaskIntoConstraints(false);
    bar->addSubview(row);
    bar->addConstraints({row->topAnchor().constraint(bar->topAnchor()),
                         bar->bottomAnchor().constraint(row->bottomAnchor()),
                         row->leadingAnchor().constraint(bar->leadingAnchor(), 8),
                         bar->trailingAnchor().constraint(row->trailingAnchor(), 8)});

    auto attachmentArea = pf::UIView::make(pf::Rect{0, 0, 36, 52});
    // Only this side of the row has a fixed width, so the input area takes the rest: 304 - 36 - 4
    // = 264.
    attachmentArea->addConstraint(attachmentArea->widthAnchor().constraint(36.0));
    auto attachment =
        pf::UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system, attachmentArea->bounds());
    attachment->setAutoresizingMask(kFlexibleSize);
    attachment->addTarget(bar,
                          pf::Selector("attachmentButtonPressed:", &OVTextInputView::attachmentButtonPressed),
                          pf::UIControlEvents::touchUpInside);
    attachmentArea->addSubview(attachment);

    auto input = pf::UIView::make(pf::Rect{40, 0, 264, 52});
    auto background = pf::UIView::make<pf::UIImageView>(pf::Rect{0, 4, 264, 44});
    background->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto text = OVEmojiTextField::make(pf::Rect{8, 8, 212, 36}, pf::UIFont::system(17));
    text->setTranslatesAutoresizingMaskIntoConstraints(false);
    text->setBackgroundColor(pf::UIColor::clear());
    text->setScrollEnabled(false);
    auto textHeight = text->heightAnchor().constraint(36.0);
    text->addConstraint(textHeight);
    auto placeholder = pf::UIView::make<pf::UILabel>(pf::Rect{13, 16, 200, 20});
    placeholder->setTranslatesAutoresizingMaskIntoConstraints(false);
    placeholder->setFont(pf::UIFont::system(17));
    placeholder->setTextColor(pf::UIColor::lightGray());
    // Taps on the placeholder go through to the text view beneath it.
    placeholder->setUserInteractionEnabled(false);
    auto send = pf::UIView::make<pf::UIButton>(pf::Rect{224, 8, 36, 36});
    send->accessibilityIdentifier = "send";
    send->setTranslatesAutoresizingMaskIntoConstraints(false);
    send->addConstraints({send->widthAnchor().constraint(36.0), send->heightAnchor().constraint(36.0)});
    send->addTarget(bar, pf::Selector("sendButton:", &OVTextInputView::sendButtonAction),
                    pf::UIControlEvents::touchUpInside);
    for (const auto& part : std::vector<std::shared_ptr<pf::UIView>>{background, text, placeholder, send}) {
        input->addSubview(part);
    }
    // Across, the text view gets what the fixed parts leave: 264 - 8 - 4 - 36 - 4 = 212. The
    // placeholder is tied to the text view and moves with it; 8 + 5 = 13 and 8 + 8 = 16 give its
    // starting origin. For trailing and bottom edges the outer view's anchor comes first, which
    // keeps the constants positive.
    input->addConstraints({
        background->topAnchor().constraint(input->topAnchor(), 4),
        input->bottomAnchor().constraint(background->bottomAnchor(), 4),
        background->leadingAnchor().constraint(input->leadingAnchor()),
        input->trailingAnchor().constraint(background->trailingAnchor()),
        text->topAnchor().constraint(input->topAnchor(), 8),
        text->leadingAnchor().constraint(input->leadingAnchor(), 8),
        send->leadingAnchor().constraint(text->trailingAnchor(), 4),
        input->trailingAnchor().constraint(send->trailingAnchor(), 4),
        input->bottomAnchor().constraint(send->bottomAnchor(), 8),
        placeholder->leadingAnchor().constraint(text->leadingAnchor(), 5),
        placeholder->topAnchor().constraint(text->topAnchor(), 8),
    });

    row->addArrangedSubview(attachmentArea);
    row->addArrangedSubview(input);

    bar->textInput = text;
    bar->placeholderLabel = placeholder;
    bar->attachmentButton = attachment;
    bar->sendButton = send;
    // containerView is the whole input area, while inputContainer is just the background image
    // inside it, so the two are not interchangeable.
    bar->containerView = input;
    bar->attachmentPlaceholder = attachmentArea;
    bar->inputContainer = background;
    return {bar};
}

}  // namespace

void registerChatInputsResources() {
    auto bundle = MerrowBundle();
    auto registry = pf::ResourceRegistry::shared();
    // The two names are checked separately, so a nib that is already there is left alone and does
    // not keep the other from being registered.
    if (!registry->has(pf::kNibKind, bundle->name(), kButtonInputViewNibName)) {
        pf::UINib::registerNib(kButtonInputViewNibName, makeButtonInputView, bundle);
    }
    if (!registry->has(pf::kNibKind, bundle->name(), kTextInputViewNibName)) {
        pf::UINib::registerNib(kTextInputViewNibName, makeTextInputView, bundle);
    }
}

}  // namespace ov
