// The view of an empty or loading state: up to three lines of text, an icon, an action
// button and an activity indicator, laid out by the interface file "NKEmptyView".
//
// Each property has an observer that runs after every assignment (an equal value included):
// a value hides its view when absent (leaving the view's old content in place) and shows it
// with the new content when present; an unconnected outlet is skipped. The plain and the
// attributed text of a label are independent values; the label shows the last one assigned.
// Outlets are weak (the view tree holds the subviews); the view owns its action block. When
// the view goes it stops the activity indicator.
//
// `view()` loads the library's interface file "NKEmptyView", `view(nibName)` one of the host's
// main bundle; no observer runs while loading, so the view shows what the file holds until
// its properties are assigned. A missing file, or one whose first view is not an NKEmptyView,
// is a programming error. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NKExtensions/widgets/KeyboardLayoutConstraint.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

class NKEmptyView : public pf::UIView {
public:
    using ActionBlock = std::function<void()>;

    explicit NKEmptyView(const pf::Rect& frame = pf::Rect::zero());
    ~NKEmptyView() override;

    // --- outlets (connected by the interface file) ---
    std::weak_ptr<pf::UILabel> titleLabel;
    std::weak_ptr<pf::UILabel> subtitleLabel;
    std::weak_ptr<pf::UILabel> additionnalLabel;
    std::weak_ptr<pf::UIImageView> iconView;
    std::weak_ptr<pf::UIButton> button;
    std::weak_ptr<KeyboardLayoutConstraint> keyboardLayoutConstraint;
    std::weak_ptr<pf::NSLayoutConstraint> bottomConstraint;
    std::weak_ptr<pf::UIActivityIndicatorView> activityView;

    ActionBlock actionBlock;

    static std::shared_ptr<NKEmptyView> view();
    static std::shared_ptr<NKEmptyView> view(const std::string& nibName);

    // The button's action: runs actionBlock when set.
    virtual void buttonAction(pf::NSObject& sender);
    // Pops the icon in (spring from a tenth of its size, 0.5 s) when the icon view is connected.
    virtual void animateIcon();
    // With a title: the title, then the block; without: no title and no block.
    virtual void setAction(std::optional<std::string> title, ActionBlock block);

    bool progressIndicator() const { return m_progressIndicator; }
    virtual void setProgressIndicator(bool on);
    const std::optional<std::string>& actionTitle() const { return m_actionTitle; }
    virtual void setActionTitle(std::optional<std::string> title);
    const std::optional<std::string>& titleStr() const { return m_titleStr; }
    virtual void setTitleStr(std::optional<std::string> text);
    const std::optional<pf::AttributedString>& titleAttrStr() const { return m_titleAttrStr; }
    virtual void setTitleAttrStr(std::optional<pf::AttributedString> text);
    const std::optional<pf::UIImage>& image() const { return m_image; }
    virtual void setImage(std::optional<pf::UIImage> image);
    const std::optional<std::string>& subtitleStr() const { return m_subtitleStr; }
    virtual void setSubtitleStr(std::optional<std::string> text);
    const std::optional<pf::AttributedString>& subtitleAttrStr() const { return m_subtitleAttrStr; }
    virtual void setSubtitleAttrStr(std::optional<pf::AttributedString> text);
    const std::optional<std::string>& additionnalStr() const { return m_additionnalStr; }
    virtual void setAdditionnalStr(std::optional<std::string> text);
    const std::optional<pf::AttributedString>& additionnalAttrStr() const { return m_additionnalAttrStr; }
    virtual void setAdditionnalAttrStr(std::optional<pf::AttributedString> text);

private:
    bool m_progressIndicator = false;
    std::optional<std::string> m_actionTitle;
    std::optional<std::string> m_titleStr;
    std::optional<pf::AttributedString> m_titleAttrStr;
    std::optional<pf::UIImage> m_image;
    std::optional<std::string> m_subtitleStr;
    std::optional<pf::AttributedString> m_subtitleAttrStr;
    std::optional<std::string> m_additionnalStr;
    std::optional<pf::AttributedString> m_additionnalAttrStr;
};
