// The one-button answer bar of the chat's inputs: the theme's input background image, a title
// label and a send button, loaded from the framework's nib "ButtonInputView" and wired to a
// closure. The nib's `fakeButton` covers the bar and carries the send action; while it is
// pressed the label and the send button fade to 0.3 and come back to 1 when it is released.
//
// Made through `view(...)`; the constructors leave every outlet, the closure and the
// observation list empty. The bar owns its subviews (the outlets point into them) and its
// closure; the highlight observation holds the bar weakly and ends with it. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIView.hpp"

class OVButtonInputView : public pf::UIView {
public:
    using SendClosure = std::function<void()>;

    static constexpr const char* kDefaultXibName = "ButtonInputView";

    explicit OVButtonInputView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIView(frame) {}
    // Ends the highlight observations before the view goes.
    ~OVButtonInputView() override;

    // Outlets of the nib.
    std::shared_ptr<pf::UIImageView> inputContainer;
    std::shared_ptr<pf::UILabel> label;
    std::shared_ptr<pf::UIButton> sendButton;
    std::shared_ptr<pf::UIButton> fakeButton;
    // Called when the bar is activated; empty does nothing.
    SendClosure sendClosure;
    // Keeps the highlight observation of `fakeButton` for the bar's lifetime.
    std::vector<pf::ObservationToken> observers;

    // A new bar from the nib `xibName` of the framework's bundle (the host's nibs are not
    // asked): `title` in the label, the theme's input background image in the container,
    // `image` on the send button for the normal state (the nib's image without one), the send
    // button's image view and the label in `textColor` (the installed theme's main tint colour
    // at the time of the call without one), and the highlight of `fakeButton` observed. A
    // missing nib, outlet or theme is a programming error.
    static std::shared_ptr<OVButtonInputView> view(const std::string& xibName, const std::string& title,
                                                   std::optional<pf::UIImage> image,
                                                   std::optional<pf::UIColor> textColor,
                                                   SendClosure sendClosure);
    // The same with the nib "ButtonInputView".
    static std::shared_ptr<OVButtonInputView> view(const std::string& title,
                                                   std::optional<pf::UIImage> image = std::nullopt,
                                                   std::optional<pf::UIColor> textColor = std::nullopt,
                                                   SendClosure sendClosure = nullptr);

    // Fades the label and the send button to 0.3 (highlighted) or back to 1 in 0.2 s.
    virtual void setHighlight(bool highlighted);
    // The nib's action "sendButton:" (named apart from the outlet): calls `sendClosure` when
    // set; the sender, of any kind, is ignored.
    virtual void sendButtonAction(pf::NSObject& sender);
};
