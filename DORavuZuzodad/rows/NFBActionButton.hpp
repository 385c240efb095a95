// A button that draws one of the action-button styles from a main colour, and shows a touch by
// fading or by a small spring zoom.
//
// The style is drawn at every layout pass (applyStyle), never when a field is set: a new
// style, colour or inversion shows at the next layout. With `colorInverted` the main colour
// and white swap roles. A button without main colour draws in the library's main colour (read
// at each drawing); a button without style keeps the look the nib gave it and fades like the
// outline styles. A touch released inside runs `actionBlock`.
//
// Loaded from a nib, awakeFromNib lays the highlight veil over the whole button, wires the
// button's own touch-up-inside to buttonHasBeenTouch and sets the content insets from the
// title font; a button made in code gets none of that until awakeFromNib is called on it. The
// button owns its veil. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "DORavuZuzodad/rows/NFBActionButtonSelectionStyle.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonStyle.hpp"
#include "platform/ui/controls/UIButton.hpp"

class NFBActionButton : public pf::UIButton {
public:
    // init(frame:): a custom button with the defaults below.
    explicit NFBActionButton(const pf::Rect& frame = pf::Rect::zero());
    ~NFBActionButton() override;

    std::optional<NFBActionButtonStyle> style;
    // Black by default.
    std::optional<pf::UIColor> mainColor = pf::UIColor::black();
    bool colorInverted = false;
    NFBActionButtonSelectionStyle selectionStyle = NFBActionButtonSelectionStyle::fading;
    std::function<void()> actionBlock;

    // The button's own touch-up-inside action: runs actionBlock when set.
    virtual void buttonHasBeenTouch();
    // Draws the style (see the .cpp for what each style sets and keeps).
    virtual void applyStyle();
    // Over 0.1 s: the veil of the filled styles fades in (highlighted) or out; the other
    // styles dim the whole button to 0.7 or bring it back to 1.
    virtual void setFading(bool highlighted);
    // A spring (0.2 s, damping 0.5, velocity 0.8, touches allowed) to a scale of 0.95 while
    // highlighted, back to 1 otherwise.
    virtual void setZooming(bool highlighted);
    // Content insets of half the title font's size above and below and its size on the sides.
    virtual void adjustEdge();

    void awakeFromNib() override;
    void layoutSubviews() override;
    // Every assignment, after the base: fades or zooms as the selection style says.
    void setHighlighted(bool highlighted) override;

    // The veil over the button (for tests).
    const std::shared_ptr<pf::UIView>& selectedLayer() const { return m_selectedLayer; }

private:
    bool isFilled() const;

    std::shared_ptr<pf::UIView> m_selectedLayer;
};
