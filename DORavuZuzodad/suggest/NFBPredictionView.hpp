// The base of a suggestion view: an input view that shows one suggestion in `textLabel` and
// tells its delegate when the user chooses it. The keyboard click may play while it is on
// screen. The base handles no touches: NFBKeyPredictionView and NFBExtensionPredictionView
// track them (pressed while a touch is held inside, chosen when it ends inside).
//
// The view shares its suggestion; its delegate (the bar) is weak, and so is the label outlet
// (the view tree holds it). Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/suggest/NFBPrediction.hpp"
#include "DORavuZuzodad/suggest/NFBPredictionViewDelegate.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/ui/controls/UIInputView.hpp"
#include "platform/ui/controls/UILabel.hpp"

class NFBPredictionView : public pf::UIInputView {
public:
    // init(frame:inputViewStyle:).
    NFBPredictionView(const pf::Rect& frame, Style style);

    // --- outlet ---
    std::weak_ptr<pf::UILabel> textLabel;

    // The suggestion shown.
    std::shared_ptr<NFBPrediction> prediction;
    // The background while a touch is held inside the view.
    pf::UIColor selectedColor = pf::UIColor::white();
    std::weak_ptr<NFBPredictionViewDelegate> delegate;

    bool enableInputClicksWhenVisible() const override { return true; }

protected:
    // The touch handling both kinds share; `rest` is the background of a view not pressed.
    void trackBegan();
    void trackMoved(const pf::TouchSet& touches, const pf::UIColor& rest);
    void trackEnded(const pf::TouchSet& touches, const pf::UIColor& rest);
    void trackCancelled(const pf::UIColor& rest);

private:
    // True when the first touch of the set lies inside the bounds.
    bool firstTouchInside(const pf::TouchSet& touches) const;
};
