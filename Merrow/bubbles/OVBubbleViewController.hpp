// The message area of the conversation screen: a table of chat bubbles, one row per displayed
// message, in sections by the clock hour of the messages' creation (earliest first), each
// under a centred header titled with the time of its first message.
//
// The owner (the conversation screen) makes it with controller(delegate), embeds it, sets
// `chatContent` to the complete list of displayed messages and calls updateUI(animation)
// after every change, then asks for scrollLast itself: updateUI never scrolls. The list sets
// up one bubble cell per row with the row's layout context, is the cells' delegate (retries
// and end-of-bot presses go on to its own delegate; privacy notes open in a popover here),
// and keeps one cell of its own for each message whose content asks for it (GIF, web page,
// typing bubble to cache), so that such a page loads once.
//
// Animations use fixed values (0.3 s, spring damping 0.8). The send effects wait on the main
// loop's clock (1 s before the bubble pop, 2 s before the confetti stops), holding the list and
// the confetti view weakly. Updates and scrolls need the
// table, so they are programming errors before the view has loaded. The delegate is weak; the
// kept cells live as long as the list. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVBubbleLayoutContext.hpp"
#include "Merrow/bubbles/OVChatCellDelegate.hpp"
#include "Merrow/bubbles/OVSectionsMessagesTableViewController.hpp"
#include "Merrow/content/OVMessage.hpp"
#include "Merrow/inputcontract/BackgroundAnimation.hpp"
#include "Merrow/inputcontract/ForegroundAnimation.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/controllers/UIPopoverPresentationControllerDelegate.hpp"
#include "platform/ui/lists/UITableViewCell.hpp"

// How updateUI shows a change of the messages.
enum class OVCellAnimation {
    // Messages were added at the end: reload, then animate the avatar and the new bubble.
    insertion,
    // The last message changed in place: set its cell up again inside an animation.
    update,
    // Anything else: reload keeping the scroll position.
    none
};

// Where scrollLast scrolls to.
enum class OVScrollTypeAnimation {
    // The last row, by the least movement that shows it whole.
    whereverInScreen,
    // The table's footer view, shown whole.
    aboveKeyboard
};

class OVBubbleViewControllerDelegate {
public:
    virtual ~OVBubbleViewControllerDelegate() = default;
    // The failed marker of that message's bubble was tapped.
    virtual void shouldRetrySendingMessage(const std::string& messageId) = 0;
    // The table scrolled.
    virtual void scrollViewDidScroll(pf::UIScrollView& scrollView) = 0;
    // The end-of-bot button of that message was tapped.
    virtual void chatCellButtonPressed(const std::string& messageId) = 0;
};

class OVBubbleViewController : public OVSectionsMessagesTableViewController,
                               public OVChatCellDelegate,
                               public pf::UIPopoverPresentationControllerDelegate {
public:
    static constexpr const char* kHeaderReuseIdentifier = "headerCell";
    static constexpr const char* kButtonCellIdentifier = "ButtonCell";
    // The tag by which the list finds its confetti view.
    static constexpr long kConfettiViewTag = 321;
    static constexpr double kAnimationDuration = 0.3;
    // The send effects' timing.
    static constexpr double kConfettiDuration = 2;
    static constexpr double kBubblePopDelay = 1;
    static constexpr double kBubblePopDuration = 2;
    static constexpr pf::Size kPrivacyPopoverSize{300, 200};

    OVBubbleViewController();
    OVBubbleViewController(std::optional<std::string> nibName, std::shared_ptr<pf::Bundle> bundle);
    // Writes "bubble deinit" to the console.
    ~OVBubbleViewController() override;

    // A list without nib whose owner is `delegate`.
    static std::shared_ptr<OVBubbleViewController> controller(
        const std::shared_ptr<OVBubbleViewControllerDelegate>& delegate);

    std::weak_ptr<OVBubbleViewControllerDelegate> delegate;
    // Every displayed message, in any order.
    std::vector<std::shared_ptr<OVMessage>> chatContent;
    // Readable state of the running animations; nothing waits on them.
    bool isAnimatingScroll = false;
    bool isMovingProfile = false;
    bool isAdjustingCellContent = false;
    // A scroll to run when the running scroll or avatar slide ends (taken by updateDataIfDirty).
    std::optional<OVScrollTypeAnimation> pendingScrollAnimation;
    // The privacy popover presented last, until the user dismisses it.
    std::shared_ptr<pf::UIViewController> gprdController;
    // The one cell kept for each message whose content asks for a cell of its own.
    std::map<std::string, std::shared_ptr<pf::UITableViewCell>> specialCell;

    // Appends the message and shows it as an insertion.
    virtual void addMessage(const std::shared_ptr<OVMessage>& message);
    // Reloads the table and puts the content offset back where it was.
    virtual void reloadDataWithoutMoving();
    // Makes the sections from chatContent (after willShowChange, puts that change into them)
    // and shows the change; never scrolls.
    virtual void updateUI(OVCellAnimation animation);
    // A displayed message and the one that takes its place.
    using MessageReplacement = std::pair<std::shared_ptr<OVMessage>, std::shared_ptr<OVMessage>>;
    // Says what the next updateUI shows, for a change that chatContent holds already:
    // `replaced` messages took the place of others, `added` ones were added. updateUI then
    // puts them into the sections where buildModel puts them (a replacement in the place of
    // the message it replaces while its date stays) instead of building the sections again;
    // it builds them again when they are not this list's hour sections or a replaced message
    // is not found in them.
    void willShowChange(std::vector<MessageReplacement> replaced,
                        std::vector<std::shared_ptr<OVMessage>> added);
    // Runs the deferred scroll, when one is stored.
    virtual void updateDataIfDirty();

    // The reuse identifier of a message's cell (held by the message or for good), registering
    // the nib it names when needed.
    virtual const std::string& cellIdentifier(const OVMessage& message);
    // The content a bubble shows for a stored content: a list of exactly one item shows as
    // what its title stands for (text, image, GIF or web page). `content` itself when it shows
    // as it is; else a content held by the controller until the next call.
    virtual const OVMessageContent& displayableMessageContent(const OVMessageContent& content);
    // The theme's regular font at the footnote size.
    virtual pf::UIFont headerFont();

    // Brings the last message into view (the last row, or the footer view above the input).
    void scrollLast(OVScrollTypeAnimation animationType, bool animated);
    // Slides a snapshot of the last row's avatar from `fakeImageFrame` (table coordinates) to
    // the avatar's place.
    void animatePictureBetweenCells(const pf::Rect& fakeImageFrame);
    // Reloads the row of that message with a fade; nothing for an unknown or missing id.
    void mustReloadCell(const std::optional<std::string>& messageId);

    // --- send effects ---
    // Confetti falls over the conversation for `confetti` (emitting for 2 s); nothing for none.
    void playBackgroundAnimation(std::optional<BackgroundAnimation> type);
    // For `bubble`, 1 s later the bubble of that message pops in with a bouncy spring when it
    // is on screen then; nothing for none.
    void playForegroundAnimation(std::optional<ForegroundAnimation> type, const std::string& messageId);
    // Replaces the confetti view by a new one over the list's bounds, in the container, that
    // emits diamonds at intensity 0.7 and stops emitting 2 s later.
    void startConfetti();
    // Pops the message's bubble 1 s from now.
    void startBuble(const std::string& messageId);
    // Shrinks the visible cell of the message to 0.1 and springs it back (2 s, damping 0.2,
    // velocity 6, touches allowed); nothing when the message or its cell is not shown.
    void makeBubble(const std::string& messageId);
    // Removes the confetti view (tag 321) still in the container: the navigation
    // controller's view when there is one, else the list's view.
    void stopConfetti();

    // --- controller ---
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // --- sectioned table ---
    std::vector<std::shared_ptr<OVMessagesSection>> buildModel() override;
    // Registration waits for the rows: cellIdentifier registers a message's nib the first time
    // after an update that a cell of it is asked for, so that an update reads nothing of the
    // messages it does not show.
    void registerCells() override;
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& tableView,
                                                      const pf::IndexPath& indexPath) override;
    std::optional<pf::CGFloat> heightForHeaderInSection(pf::UITableView& tableView, long section) override;
    std::shared_ptr<pf::UIView> viewForHeaderInSection(pf::UITableView& tableView, long section) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;

    // --- cell delegate ---
    void failedIconPressed(const std::string& messageId) override;
    void gprdPressed(const std::string& text, const std::shared_ptr<pf::UIView>& from) override;
    void chatCellTextViewWillInteractWithURL() override;
    void chatButtonPressed(const std::string& messageId) override;

    // --- popover delegate ---
    std::optional<pf::UIModalPresentationStyle> adaptivePresentationStyle(
        pf::UIPopoverPresentationController& controller) override;
    void popoverPresentationControllerDidDismissPopover(
        pf::UIPopoverPresentationController& controller) override;

private:
    // The table; a programming error before the view loaded.
    pf::UITableView& table() const;
    OVBubbleLayoutContext getBubbleLayoutContext(const pf::IndexPath& indexPath) const;
    void animateNewCell();
    std::optional<pf::Rect> getAvatarAnimationOrigin();
    void scrollToLastCell(bool animated);
    void scrollToLastRow(bool animated);
    std::optional<pf::IndexPath> lastIndexPath() const;
    std::shared_ptr<pf::UIView> effectsContainer();
    // The message's own cell identifier, its nib registered once per update.
    const std::string& registeredCellIdentifier(const OVMessage& message);

    // Puts the replacements and additions into the hour sections; false when the model is not
    // made of them, or a replaced message is not found or moves among messages of its date.
    bool placeInSections(const std::vector<MessageReplacement>& replaced,
                         const std::vector<std::shared_ptr<OVMessage>>& added);
    // Puts `message` into its hour's section, after the messages of that hour not created
    // later, making the section when it is new.
    void placeInSection(const std::shared_ptr<OVMessage>& message);
    // Gives section `index` the title of its first message.
    void retitleSection(std::size_t index);

    // The cell identifiers registered since the last update.
    std::set<std::string> m_registeredCells;
    // The last content displayableMessageContent made.
    std::optional<OVMessageContent> m_displayableContent;
    // The start of each section's hour (seconds since 1970), while the model is the one this
    // list built; made by buildModel and taken by updateUI.
    std::vector<double> m_sectionHours;
    bool m_hourSections = false;
    std::optional<std::vector<double>> m_builtSectionHours;
    // What willShowChange said, until updateUI takes it.
    std::optional<std::pair<std::vector<MessageReplacement>, std::vector<std::shared_ptr<OVMessage>>>>
        m_pendingChange;
};

namespace ov {

// An image of the view's bounds, drawn as the screen shows it.
pf::UIImage asImage(pf::UIView& view);

}  // namespace ov
