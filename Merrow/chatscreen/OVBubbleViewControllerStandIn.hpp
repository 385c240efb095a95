// A stand-in for the bubble list, used while the bubble folder does not provide
// OVBubbleViewController (see BubbleList.hpp). It has the bubble list's interface: a
// factory taking the weak delegate, the displayed messages in `chatContent`, updateUI() that
// shows them (here one section of one plain text row per message), scrollLast() that scrolls
// to the last row or to the footer view, the two send-effect operations (which play
// nothing here) and the three delegate reports (scrolls of the table are passed on).
//
// Owned by the conversation screen's drawer container; the delegate is weak. Main thread.
#pragma once

#if !__has_include("Merrow/bubbles/OVBubbleViewController.hpp")

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVSectionsMessagesTableViewController.hpp"
#include "Merrow/content/OVMessage.hpp"
#include "Merrow/inputcontract/BackgroundAnimation.hpp"
#include "Merrow/inputcontract/ForegroundAnimation.hpp"
#include "platform/ui/core/UIScrollView.hpp"

// How scrollLast() brings the end of the list into view.
enum class OVScrollTypeAnimation { whereverInScreen, aboveKeyboard };
// How updateUI() shows a change of the messages.
enum class OVCellAnimation { insertion, update, none };

// The bubble list's owner.
class OVBubbleViewControllerDelegate {
public:
    virtual ~OVBubbleViewControllerDelegate() = default;
    // The failed marker of the message's bubble was tapped.
    virtual void shouldRetrySendingMessage(const std::string& messageId) = 0;
    // The table scrolled.
    virtual void scrollViewDidScroll(pf::UIScrollView& scrollView) = 0;
    // The end-of-bot button of the message's bubble was pressed.
    virtual void chatCellButtonPressed(const std::string& messageId) = 0;
};

class OVBubbleViewController : public OVSectionsMessagesTableViewController {
public:
    static std::shared_ptr<OVBubbleViewController> controller(
        std::weak_ptr<OVBubbleViewControllerDelegate> delegate);

    std::weak_ptr<OVBubbleViewControllerDelegate> delegate;
    // The displayed messages in order; shown at the next updateUI().
    std::vector<std::shared_ptr<OVMessage>> chatContent;

    virtual void updateUI(OVCellAnimation animation);
    virtual void scrollLast(OVScrollTypeAnimation animationType, bool animated);
    virtual void playBackgroundAnimation(std::optional<BackgroundAnimation> type);
    virtual void playForegroundAnimation(std::optional<ForegroundAnimation> type,
                                         const std::string& messageId);

    std::vector<std::shared_ptr<OVMessagesSection>> buildModel() override;
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView& tableView,
                                                      const pf::IndexPath& indexPath) override;
    void scrollViewDidScroll(pf::UIScrollView& scrollView) override;
};

#endif
