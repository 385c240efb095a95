// The base of the conversation screen. It owns the three pieces of the screen and keeps them
// in step: the bubble list, shown as the main content of a drawer container that fills
// `chatContainerView`; the input slot `keyboardInputView`, into which fixed-size inputs put
// their view; and the drawer, which receives the list, collection and tag pickers.
//
// setInput() places an input by its layout mode (slot or drawer) and hands it the callback
// through which the user's answer comes back to userDidInput(), which a subclass must
// override. The screen follows the height of the input area ("KeyboardInputSizeChanged")
// with a footer spacer under the last bubble, so that the last bubble can be scrolled above
// the input, and removes that spacer once the user has scrolled it out of view. It is the
// bubble list's delegate.
//
// The outlets are connected by the subclass's storyboard scene before the view loads; the
// chat theme must be installed by then. Ownership: the screen holds the bubble list, the
// drawer container (its child) and the shown input strongly; every answer callback holds the
// screen weakly, and a delayed scroll holds it until it has run. Main thread.
//
// One answer per question: each setInput() opens a new question, and the callbacks handed to
// the inputs pass on at most one answer for it; an answer of an input that a later setInput()
// replaced or removed is dropped. The inputs' notifications carry their sender, and the
// screen acts only on those of its own inputs (see isOwnInputPost()).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/chatinputs/OVInputKeyboardType.hpp"
#include "Merrow/chatinputs/OVKeyboard2LayoutConstraint.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/chatscreen/OVCustomPulleyViewController.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/inputcontract/OVInputType.hpp"
#include "Merrow/inputcontract/OVMessageSendingOption.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class OVBotController : public pf::UIViewController, public OVBubbleViewControllerDelegate {
public:
    OVBotController();
    OVBotController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    ~OVBotController() override;

    // ---- outlets (connected by the storyboard scene) ----
    // The slot that hosts fixed-size inputs.
    std::shared_ptr<OVPlaceHolderInputView> keyboardInputView;
    // The slot's bottom constraint, which follows the system keyboard; not used by this class.
    std::shared_ptr<OVKeyboard2LayoutConstraint> bottomKeyboardInputViewConstraint;
    // The view that receives the drawer container.
    std::shared_ptr<pf::UIView> chatContainerView;

    // ---- pieces made when the view loads ----
    std::shared_ptr<OVBubbleViewController> bubbleController;
    std::shared_ptr<OVCustomPulleyViewController> pulleyController;

    // Nothing reads it.
    bool testShow = true;
    // Lets scrolling remove the footer spacer.
    bool insertFooterView = true;
    // The last footer spacer height applied.
    pf::CGFloat lastKeyboardHeight = 1.0;
    // The fixed-size input shown in the slot.
    std::shared_ptr<OVInputKeyboardType> currentKeyboardInput;
    // The input screen shown in the drawer.
    std::shared_ptr<pf::UIViewController> currentPulleyDetailController;

    // Handler of "KeyboardInputSizeChanged": footerHeightAboveInput() of the notification's
    // height (0 when it carries no number) as footer spacer.
    virtual void keyboardInputViewSizeDidChanged(const pf::Notification& notification);
    // The footer spacer that keeps the end of the last row above an input that takes
    // `inputHeight` points at the bottom of the window: the part of the list's visible area
    // that the input covers (measured in the window, so the list's own place, its bottom
    // content inset and the safe area all count), and 8 points of space above the input; 0
    // when the input covers none of the list.
    pf::CGFloat footerHeightAboveInput(pf::CGFloat inputHeight);
    // A footer spacer of `height` under the last bubble, then a scroll to it 0.01 s later.
    virtual void adjustHeightAndScroll(pf::CGFloat height);
    // After `delay` seconds, scrolls the bubble list to its end: above the input when one
    // was shown at the time of the call, else to the last row.
    virtual void scrollToLastRow(bool animated, double delay);
    // The answer sink of every input; a subclass must override it ("Must be overriden").
    virtual void userDidInput(const OVMessageContent& input,
                              const std::vector<OVContextObject>& contextObjects,
                              const std::shared_ptr<OVMessageSendingOption>& sendingOption);
    // Shows `type` where its layout mode says (drawer, then slot), or no input for none.
    virtual void setInput(const std::shared_ptr<OVInputType>& type, bool animated);
    // The drawer half of setInput().
    virtual void managePulleyController(const std::shared_ptr<OVInputType>& type, bool animated);
    // The slot half of setInput().
    virtual void manageKeyboard(const std::shared_ptr<OVInputType>& type, bool animated);
    // True while a slot or drawer input is current.
    virtual bool isKeyboardVisible() const;
    // Does nothing here.
    virtual void endBot();

    // ---- the bubble list's delegate ----
    // Asks the entry point to process that message again.
    void shouldRetrySendingMessage(const std::string& messageId) final;
    // Removes the footer spacer once it is wholly out of view below the visible area.
    void scrollViewDidScroll(pf::UIScrollView& scrollView) final;
    // Calls endBot().
    void chatCellButtonPressed(const std::string& messageId) final;
    // Writes "avatarWasPressed" to the console.
    void avatarWasPressed();

    // Makes the bubble list, the drawer container and the footer spacer, and starts
    // following the input area's height.
    void viewDidLoad() override;

protected:
    // The bubble list that viewDidLoad() installs, with the screen as its delegate.
    virtual std::shared_ptr<OVBubbleViewController> makeBubbleController();
    // Whether an input's notification is this screen's own: posted by the slot or drawer
    // input shown now, or by an input screen that is this screen's child. A notification
    // without sender is taken as before; one from another screen's input is not.
    bool isOwnInputPost(const pf::Notification& notification) const;
    // The question that the last setInput() opened.
    std::uint64_t currentQuestion() const { return m_question; }
    // Lets one answer to `question` through: false when that question was answered already
    // or another input has replaced its input since; true (and the question answered) else.
    bool acceptAnswer(std::uint64_t question);
    std::shared_ptr<OVBotController> sharedSelf();
    std::weak_ptr<OVBotController> weakSelf();

private:
    void requireLoaded(const char* who) const;

    pf::ObservationToken m_inputSizeToken;
    std::uint64_t m_question = 0;
    bool m_answered = false;
};
