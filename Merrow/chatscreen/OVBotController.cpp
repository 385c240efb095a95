/*
 * Runs a question-and-answer screen around a bubble list, a drawer and an input slot. viewDidLoad
 * builds the list and the drawer; the methods that place inputs or scroll the list end in a fatal
 * error before that. setInput opens a new question number and passes the input to the drawer half
 * and then the slot half, whose callbacks carry that number, so that acceptAnswer can let one
 * matching answer reach userDidInput. Height notifications take a separate path: they become a
 * footer spacer under the last row, followed by a delayed scroll.
 */
#include "Merrow/chatscreen/OVBotController.hpp"

#include "Merrow/chatscreen/ChatScreenConstants.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace {

// The delay between a new footer spacer and the scroll to it.
constexpr double kFooterScrollDelay = 0.01;
// The space kept between the end of the last row and the top of the input under the list.
constexpr pf::CGFloat kSpaceAboveInput = 8;

}  // namespace

OVBotController::OVBotController() = default;

OVBotController::OVBotController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle)
    : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

OVBotController::~OVBotController() {
    m_inputSizeToken.invalidate();
}

// Needs the screen to be held by a shared_ptr already, so neither this nor weakSelf can be used
// from the constructor.
std::shared_ptr<OVBotController> OVBotController::sharedSelf() {
    return std::static_pointer_cast<OVBotController>(shared_from_this());
}

std::weak_ptr<OVBotController> OVBotController::weakSelf() {
    return sharedSelf();
}

// Names the calling method in the message. It does not test the list's table, which callers use
// directly, because viewDidLoad has already stopped if the table is missing.
void OVBotController::requireLoaded(const char* who) const {
    if (!bubbleController || !pulleyController || !keyboardInputView) {
        pf::fatal(std::string("OVBotController::") + who +
                  ": the view is not loaded or an outlet is missing");
    }
}

std::shared_ptr<OVBubbleViewController> OVBotController::makeBubbleController() {
    return OVBubbleViewController::controller(
        std::static_pointer_cast<OVBubbleViewControllerDelegate>(sharedSelf()));
}

void OVBotController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    if (!chatContainerView || !keyboardInputView) {
        pf::fatal("OVBotController: the outlets chatContainerView and keyboardInputView must be connected");
    }
    // The list comes first because the drawer container takes it as main content. The plain
    // controller beside it fills the drawer until managePulleyController puts an input there.
    bubbleController = makeBubbleController();
    pulleyController = std::make_shared<OVCustomPulleyViewController>(
        bubbleController, std::make_shared<pf::UIViewController>());
    pulleyController->setupUI();
    // Embedding loads the container's view and with it the bubble list's table.
    nk::addChildViewController(sharedSelf(), pulleyController, chatContainerView);
    if (!bubbleController->tableView) {
        pf::fatal("OVBotController: the bubble list made no table");
    }
    // One point high, in step with the initial value of lastKeyboardHeight.
    bubbleController->tableView->setTableFooterView(pf::UIView::make(pf::Rect{0, 0, 320, 1}));

    // The observer closure holds the screen weakly, so that the subscription does not keep it
    // alive.
    std::weak_ptr<OVBotController> weak = weakSelf();
    m_inputSizeToken = pf::NotificationCenter::defaultCenter()->addObserver(
        weak, ov::NotificationKeyboardInputSizeChanged, [weak](const pf::Notification& notification) {
            if (auto self = weak.lock(); self && self->isOwnInputPost(notification)) {
                self->keyboardInputViewSizeDidChanged(notification);
            }
        });
}

void OVBotController::keyboardInputViewSizeDidChanged(const pf::Notification& notification) {
    adjustHeightAndScroll(footerHeightAboveInput(pf::asCGFloat(notification.object)));
}

pf::CGFloat OVBotController::footerHeightAboveInput(pf::CGFloat inputHeight) {
    requireLoaded("footerHeightAboveInput");
    // The input covers the window from `inputHeight` above its bottom edge; the list shows
    // its content down to the bottom of its frame less its bottom content inset. The part of
    // that which the input covers is what the spacer must fill for the end of the last row
    // to show above the input (all of it when the screen is in no window).
    auto& table = *bubbleController->tableView;
    pf::CGFloat covered = inputHeight;
    if (auto window = view()->window()) {
        const pf::CGFloat listBottom =
            table.convert(table.bounds(), window.get()).maxY() - table.adjustedContentInset().bottom;
        // Example: in a window 800 high, a list reaching the bottom edge with a bottom inset of 34
        // ends at 766. An input of 300 covers 300 - (800 - 766) = 266 points of it, which gives a
        // spacer of 274. An input of 30 gives -4, so the spacer is 0.
        covered = inputHeight - (window->bounds().height() - listBottom);
    }
    return covered > 0 ? covered + kSpaceAboveInput : 0;
}

void OVBotController::adjustHeightAndScroll(pf::CGFloat height) {
    requireLoaded("adjustHeightAndScroll");
    lastKeyboardHeight = height;
    bubbleController->tableView->setTableFooterView(
        pf::UIView::make(pf::Rect{0, 0, view()->frame().width(), height}));
    scrollToLastRow(true, kFooterScrollDelay);
}

void OVBotController::scrollToLastRow(bool animated, double delay) {
    requireLoaded("scrollToLastRow");
    const auto type =
        isKeyboardVisible() ? OVScrollTypeAnimation::aboveKeyboard : OVScrollTypeAnimation::whereverInScreen;
    auto self = sharedSelf();
    nk::dispatchMainAfter(delay,
                          [self, type, animated] { self->bubbleController->scrollLast(type, animated); });
}

void OVBotController::userDidInput(const OVMessageContent&, const std::vector<OVContextObject>&,
                                   const std::shared_ptr<OVMessageSendingOption>&) {
    pf::fatal("Must be overriden");
}

bool OVBotController::isOwnInputPost(const pf::Notification& notification) const {
    if (notification.sender == nullptr) {
        return true;
    }
    // Senders are compared by object identity, not by class, so the same kind of input on another
    // screen does not match.
    if (currentKeyboardInput && notification.sender == pf::senderIdentity(currentKeyboardInput.get())) {
        return true;
    }
    if (currentPulleyDetailController &&
        notification.sender == pf::senderIdentity(currentPulleyDetailController.get())) {
        return true;
    }
    // The slot inputs' screens are this screen's children while they are shown.
    for (const auto& child : children()) {
        if (notification.sender == pf::senderIdentity(child.get())) {
            return true;
        }
    }
    return false;
}

// Example: the first answer to question 4 passes and a second one is refused. Once setInput has
// opened question 5, a late answer to 4 fails on the number, although m_answered is false again.
bool OVBotController::acceptAnswer(std::uint64_t question) {
    if (question != m_question || m_answered) {
        return false;
    }
    // Set before the caller goes on to userDidInput. If that calls setInput, the new question
    // starts unanswered and nothing closes it afterwards.
    m_answered = true;
    return true;
}

// The number must move on before the two halves run, because their callbacks copy m_question when
// they are made.
void OVBotController::setInput(const std::shared_ptr<OVInputType>& type, bool animated) {
    ++m_question;
    m_answered = false;
    managePulleyController(type, animated);
    manageKeyboard(type, animated);
}

void OVBotController::managePulleyController(const std::shared_ptr<OVInputType>& type, bool animated) {
    requireLoaded("managePulleyController");
    auto controller = std::dynamic_pointer_cast<pf::UIViewController>(type);
    // A null type makes the cast null too, so the test stops before type is dereferenced.
    if (controller && ov::supportDrawer(type->layoutMode())) {
        currentPulleyDetailController = controller;
        // The content is replaced before the drawer is moved, so that it opens on the new input.
        pulleyController->setDrawerContentViewController(controller, animated);
        pulleyController->setDrawerPosition(OVDrawerPosition::partiallyRevealed, animated);
        std::weak_ptr<OVBotController> weak = weakSelf();
        type->setSendClosure([weak, question = m_question](
                                 const OVMessageContent& content, const std::vector<OVContextObject>& context,
                                 const std::shared_ptr<OVMessageSendingOption>& option) {
            if (auto self = weak.lock(); self && self->acceptAnswer(question)) {
                self->userDidInput(content, context, option);
            }
        });
        return;
    }
    // The drawer is closed here only if an input was current in it, so going from one slot input
    // to the next leaves it alone. The old screen stays as the drawer's content until another
    // drawer input replaces it.
    if (currentPulleyDetailController) {
        pulleyController->setDrawerPosition(OVDrawerPosition::closed, animated);
    }
    currentPulleyDetailController = nullptr;
}

// The old input is hidden first, even when the new one goes to the drawer or there is none. The
// animated flag is ignored.
void OVBotController::manageKeyboard(const std::shared_ptr<OVInputType>& type, bool) {
    requireLoaded("manageKeyboard");
    if (currentKeyboardInput) {
        currentKeyboardInput->hide();
    }
    if (type && ov::supportFixeSize(type->layoutMode())) {
        keyboardInputView->setAlpha(1.0);
        currentKeyboardInput = std::dynamic_pointer_cast<OVInputKeyboardType>(type);
        if (currentKeyboardInput) {
            // The input gets the slot before show() is called, so that it has a place for its view
            // by then.
            currentKeyboardInput->setInputView(keyboardInputView);
            std::weak_ptr<OVBotController> weak = weakSelf();
            currentKeyboardInput->show(
                sharedSelf(),
                [weak, question = m_question](const OVMessageContent& content,
                                              const std::vector<OVContextObject>& context,
                                              const std::shared_ptr<OVMessageSendingOption>& option) {
                    if (auto self = weak.lock(); self && self->acceptAnswer(question)) {
                        // Blocks touches on the slot once an answer has been accepted; the next
                        // fixed-size input enables them again below.
                        self->keyboardInputView->setUserInteractionEnabled(false);
                        self->userDidInput(content, context, option);
                    }
                });
        }
        keyboardInputView->setUserInteractionEnabled(true);
        return;
    }
    // The slot is made transparent but not removed, so its constraints and outlet remain ready for
    // the next input.
    keyboardInputView->setAlpha(0.0);
    currentKeyboardInput = nullptr;
}

bool OVBotController::isKeyboardVisible() const {
    return currentKeyboardInput != nullptr || currentPulleyDetailController != nullptr;
}

void OVBotController::endBot() {}

void OVBotController::shouldRetrySendingMessage(const std::string& messageId) {
    OVManager::shared()->doRetryOnAChatMessageWithAsyncProcess(messageId);
}

// While an input is current the spacer must stay, since it holds the last row above that input.
// Otherwise the content left below the visible area, less the footer, decides. Example: content
// 2000 with a footer of 300, frame height 600: at offset 1000, 100 points of rows are still below,
// so the footer is out of sight and goes. At offset 1200 the result is -100, part of the footer
// shows, and it stays, which avoids a jump under the user's finger.
void OVBotController::scrollViewDidScroll(pf::UIScrollView& scrollView) {
    if (!insertFooterView || isKeyboardVisible() || !bubbleController || !bubbleController->tableView) {
        return;
    }
    auto& table = *bubbleController->tableView;
    const pf::CGFloat footer = table.tableFooterView() ? table.tableFooterView()->frame().height() : 0;
    const pf::CGFloat remaining =
        scrollView.contentSize().height - scrollView.contentOffset().y - scrollView.frame().height() - footer;
    if (remaining > 0) {
        table.setTableFooterView(nullptr);
    }
}

void OVBotController::chatCellButtonPressed(const std::string&) {
    endBot();
}

void OVBotController::avatarWasPressed() {
    pf::trace("avatarWasPressed");
}
