// A suggestion drawn as a keyboard key: white with rounded corners and a thin black shadow
// below, whatever the keyboard's appearance. Pressed, it takes `selectedColor` (white too,
// unless changed). Loaded from the file "NFBKeyPredictionView". Main thread.
#pragma once

#include "DORavuZuzodad/suggest/NFBPredictionView.hpp"

class NFBKeyPredictionView : public NFBPredictionView {
public:
    explicit NFBKeyPredictionView(const pf::Rect& frame = pf::Rect::zero(), Style style = Style::default_);

    void awakeFromNib() override;
    void touchesBegan(const pf::TouchSet& touches) override;
    void touchesMoved(const pf::TouchSet& touches) override;
    void touchesEnded(const pf::TouchSet& touches) override;
    void touchesCancelled(const pf::TouchSet& touches) override;

private:
    void configureUI();
};
