/*
 * Styles the alert as it appears and routes message changes through setAttibutedMessage.
 * insertImage starts from the attributed message already set, so its calls add up, while
 * highlightBoldTag starts again from the plain message. Bold markup therefore goes first and
 * images after it; in the other order the image is lost.
 */
#include "NKExtensions/widgets/NKAlertController.hpp"

#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"

NKAlertController::NKAlertController(std::optional<std::string> title, std::optional<std::string> message,
                                     pf::UIAlertControllerStyle preferredStyle)
    : pf::UIAlertController(std::move(title), std::move(message), preferredStyle),
      m_blackStyle(NKUIDefaultAppearanceManager::shared()->darkTheme()),
      m_tintColor(NKUIDefaultAppearanceManager::shared()->mainColor()) {}

void NKAlertController::applyBlackStyle() {
    if (!blackStyle()) {
        return;
    }
    nk::applyAlertBlackStyle(view(), tintColor());
}

void NKAlertController::setAttibutedMessage(const pf::AttributedString& message) {
    setAttributedMessage(message);
}

void NKAlertController::insertImage(const pf::UIImage& image, NKAlertImagePosition position) {
    setAttibutedMessage(nk::messageWithImage(attributedMessage(), message(), image, position));
}

void NKAlertController::highlightBoldTag() {
    if (!message()) {
        return;
    }
    setAttibutedMessage(nk::attributedWithBold(*message(), pf::UIFont::TextStyle::body));
}

void NKAlertController::viewWillAppear(bool animated) {
    pf::UIAlertController::viewWillAppear(animated);
    view()->setTintColor(tintColor());
    applyBlackStyle();
    // shared_from_this needs an existing shared owner, so the alert has to be created through
    // std::make_shared or the like, as makeAlert does.
    auto self = std::static_pointer_cast<NKAlertController>(shared_from_this());
    nk::dispatchMainAfter(0.0, [self] { self->applyBlackStyle(); });
}
