/*
 * Moves the first-responder status between the responders of a window, with the keyboard following
 * it, and hands touches up the responder chain. The window holds the status; becoming first makes
 * the current holder resign through the same resign() that serves plain and forced resignation.
 * Responders must be owned by a shared_ptr, since shared_from_this is used throughout.
 */
#include "platform/ui/core/UIResponder.hpp"

#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

UIResponder::~UIResponder() = default;

bool UIResponder::isFirstResponder() const {
    auto window = responderWindow();
    return window && window->firstResponder().get() == this;
}

bool UIResponder::becomeFirstResponder() {
    if (isFirstResponder()) {
        return true;
    }
    if (!canBecomeFirstResponder()) {
        return false;
    }
    auto window = responderWindow();
    auto self = shared_from_this();
    if (!window || !shouldBeginEditingSession()) {
        return false;
    }
    if (auto current = window->firstResponder()) {
        // A newcomer that shows a keyboard lets the old responder leave it up, so it is taken over
        // instead of being dismissed first.
        if (!current->resign(true, showsKeyboard())) {
            return false;
        }
    }
    window->setFirstResponder(self);
    editingSessionDidBegin();
    if (!isFirstResponder()) {
        return true;  // the did-begin work handed the focus on
    }
    if (showsKeyboard()) {
        SystemKeyboard::shared().present(self);
    }
    return true;
}

bool UIResponder::resignFirstResponder() {
    return resign(true, false);
}

void UIResponder::forceResignFirstResponder() {
    (void)resign(false, false);
}

bool UIResponder::resign(bool ask, bool keepKeyboard) {
    if (!isFirstResponder()) {
        return true;
    }
    // A forced resignation skips both questions.
    if (ask && (!canResignFirstResponder() || !shouldEndEditingSession())) {
        return false;
    }
    auto self = shared_from_this();
    auto window = responderWindow();
    // Cleared before the did-end work, which therefore already sees this responder as no longer
    // first.
    window->setFirstResponder(nullptr);
    editingSessionDidEnd();
    auto& keyboard = SystemKeyboard::shared();
    // The did-end work may have made another responder first; the owner check keeps its keyboard
    // up.
    if (!keepKeyboard && keyboard.owner().get() == this) {
        keyboard.dismiss(self);
    }
    return true;
}

void UIResponder::reloadInputViews() {
    ++m_reloadInputViewsCount;
    if (isFirstResponder()) {
        SystemKeyboard::shared().reload(shared_from_this());
    }
}

void UIResponder::touchesBegan(const TouchSet& touches) {
    if (auto next = nextResponder()) {
        next->touchesBegan(touches);
    }
}

void UIResponder::touchesMoved(const TouchSet& touches) {
    if (auto next = nextResponder()) {
        next->touchesMoved(touches);
    }
}

void UIResponder::touchesEnded(const TouchSet& touches) {
    if (auto next = nextResponder()) {
        next->touchesEnded(touches);
    }
}

void UIResponder::touchesCancelled(const TouchSet& touches) {
    if (auto next = nextResponder()) {
        next->touchesCancelled(touches);
    }
}

}  // namespace pf
