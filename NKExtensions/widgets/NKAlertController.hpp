// The extension library's alert: the platform's alert controller with a dark style, a tint
// for the alert's view, and a message that can carry an image or bold markup.
//
// `blackStyle` and `tintColor` are taken from the shared appearance manager (darkTheme,
// mainColor) when the alert is built; later changes of the manager do not reach it. Each time
// the alert is about to appear its root view takes `tintColor` and the dark recolouring runs
// (nothing when `blackStyle` is false), then once more on a later main-loop turn, which holds
// the alert until it has run. The attributed message, stored under "attributedMessage", is
// shown in place of the plain one. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "NKExtensions/widgets/NKAlertStyling.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"

class NKAlertController : public pf::UIAlertController {
public:
    // The key under which the platform's alert keeps its attributed message.
    static constexpr const char* attributedMessageKey = "attributedMessage";

    NKAlertController(std::optional<std::string> title, std::optional<std::string> message,
                      pf::UIAlertControllerStyle preferredStyle);

    virtual bool blackStyle() const { return m_blackStyle; }
    virtual void setBlackStyle(bool on) { m_blackStyle = on; }
    virtual const pf::UIColor& tintColor() const { return m_tintColor; }
    virtual void setTintColor(pf::UIColor colour) { m_tintColor = std::move(colour); }

    // The dark recolouring of the alert's view tree; nothing when blackStyle is false.
    virtual void applyBlackStyle();
    virtual void setAttibutedMessage(const pf::AttributedString& message);
    // Rebuilds the shown message with the image above or below it (see messageWithImage).
    virtual void insertImage(const pf::UIImage& image, NKAlertImagePosition position);
    // Shows the plain message with its "[b]" … "[/b]" passages in bold, at the body size.
    virtual void highlightBoldTag();

    void viewWillAppear(bool animated) override;

private:
    bool m_blackStyle;
    pf::UIColor m_tintColor;
};
