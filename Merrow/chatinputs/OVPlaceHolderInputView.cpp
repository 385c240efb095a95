#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"

#include <any>
#include <cstdint>
#include <vector>

#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace {

// The delay between the start of a slide in and the announcement of the input's height.
constexpr double kHeightAnnouncementDelay = 0.05;

// The installed theme, whose spring parameters time the slides.
std::shared_ptr<OVAppearance> placeHolderInputViewInstalledTheme() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVPlaceHolderInputView: no chat theme is installed");
    }
    return appearance;
}

// The keyboard's animation duration and curve from a keyboard notification's user info; the
// system's notifications carry both, so a missing or non-numeric entry reads as 0.
struct KeyboardTiming {
    double duration = 0;
    pf::UIViewAnimationOptions curveOptions{};
};

KeyboardTiming keyboardTiming(const pf::Notification& notification) {
    KeyboardTiming timing;
    if (const auto* duration = notification.info(pf::kUIKeyboardAnimationDurationUserInfoKey)) {
        timing.duration = static_cast<double>(pf::asCGFloat(*duration));
    }
    if (const auto* curve = notification.info(pf::kUIKeyboardAnimationCurveUserInfoKey)) {
        std::uint64_t number = 0;
        if (const auto* exact = std::any_cast<std::uint64_t>(curve)) {
            number = *exact;
        } else {
            const double value = static_cast<double>(pf::asCGFloat(*curve));
            number = value > 0 ? static_cast<std::uint64_t>(value) : 0;
        }
        timing.curveOptions = static_cast<pf::UIViewAnimationOptions>(number << 16);
    }
    return timing;
}

}  // namespace

pf::AffineTransform OVPlaceHolderInputView::hiddenTransform() const {
    return pf::AffineTransform::translation(0, frame().size.height);
}

void OVPlaceHolderInputView::layOutWithNewContent() {
    // The slot's height follows what the container holds, and that height is decided by the
    // layout of the slot's superview: a change of content asks it for a new pass first.
    if (auto parent = superview()) {
        parent->setNeedsLayout();
    }
    layoutIfNeeded();
}

void OVPlaceHolderInputView::contentDidLeave() {
    // The next layout pass fits the slot to what the container still holds.
    if (auto parent = superview()) {
        parent->setNeedsLayout();
    }
}

pf::UIView& OVPlaceHolderInputView::requiredContainer() const {
    if (!container) {
        pf::fatal("OVPlaceHolderInputView: the container outlet is not connected");
    }
    return *container;
}

void OVPlaceHolderInputView::addControllerAndAnimation(
    const std::shared_ptr<pf::UIViewController>& fromController,
    const std::shared_ptr<pf::UIViewController>& controller) {
    requiredContainer();
    // A view still sliding out that is embedded again (a keyboard shown anew before its slide
    // out ended) now belongs to the keyboard coming in: the end of that slide leaves it.
    if (auto view = controller ? controller->viewIfLoaded() : nullptr) {
        std::erase_if(m_leaving, [&](const LeavingView& leaving) { return leaving.view.lock() == view; });
    }
    nk::addChildViewController(fromController, controller, container);
    layOutWithNewContent();
    pf::UIView::performWithoutAnimation([this] { setTransform(hiddenTransform()); });

    const auto theme = placeHolderInputViewInstalledTheme();
    pf::UIView::animate(theme->animationDuration, 0, theme->animationSpringDamping,
                        theme->animationSpringInitialVelocity, pf::UIViewAnimationOptions{},
                        [this] { setTransform(pf::AffineTransform::identity()); });

    std::weak_ptr<pf::UIViewController> weakController = controller;
    nk::dispatchMainAfter(kHeightAnnouncementDelay, [weakController] {
        if (auto embedded = weakController.lock()) {
            ov::postNotificationKeyboardInputChangeSize(*embedded);
        }
    });
}

void OVPlaceHolderInputView::removeSubviewWithAnimation() {
    const std::vector<std::shared_ptr<pf::UIView>> leaving = requiredContainer().subviews();
    const std::uint64_t slide = ++m_slidesOut;
    for (const auto& view : leaving) {
        m_leaving.push_back(LeavingView{view, slide});
    }
    const auto theme = placeHolderInputViewInstalledTheme();
    std::weak_ptr<pf::UIResponder> weakSelf = weak_from_this();
    pf::UIView::animate(
        theme->animationDuration, 0, theme->animationSpringDamping, theme->animationSpringInitialVelocity,
        pf::UIViewAnimationOptions{}, [this] { setTransform(hiddenTransform()); },
        [weakSelf, leaving, slide](bool) {
            auto self = weakSelf.lock();
            if (!self) {
                for (const auto& view : leaving) {
                    view->removeFromSuperview();
                }
                return;
            }
            auto& slot = static_cast<OVPlaceHolderInputView&>(*self);
            // Only the views of this slide that no keyboard took back since.
            std::erase_if(slot.m_leaving, [slide](const LeavingView& entry) {
                if (entry.slide != slide) {
                    return false;
                }
                if (auto view = entry.view.lock()) {
                    view->removeFromSuperview();
                }
                return true;
            });
            slot.setTransform(pf::AffineTransform::identity());
            slot.contentDidLeave();
        });
}

void OVPlaceHolderInputView::addSubviewA(const std::shared_ptr<pf::UIView>& view) {
    nk::addFullScreenView(requiredContainer(), view, pf::EdgeInsets{});
    layOutWithNewContent();
    pf::UIView::performWithoutAnimation([this] { setTransform(hiddenTransform()); });
}

void OVPlaceHolderInputView::addSubviewAndAnimation(const pf::Notification& keyboardNotification) {
    const auto timing = keyboardTiming(keyboardNotification);
    pf::UIView::animate(timing.duration, 0, timing.curveOptions,
                        [this] { setTransform(pf::AffineTransform::identity()); });
}

void OVPlaceHolderInputView::removeSubview(const pf::Notification& keyboardNotification) {
    const auto timing = keyboardTiming(keyboardNotification);
    std::weak_ptr<pf::UIResponder> weakSelf = weak_from_this();
    pf::UIView::animate(
        timing.duration, 0, timing.curveOptions, [this] { setTransform(hiddenTransform()); },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            auto& slot = static_cast<OVPlaceHolderInputView&>(*self);
            slot.setTransform(pf::AffineTransform::identity());
            if (slot.container) {
                const auto present = slot.container->subviews();
                for (const auto& view : present) {
                    view->removeFromSuperview();
                }
            }
            slot.contentDidLeave();
        });
}
