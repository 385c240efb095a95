// A suggestion drawn as a flat item: clear, with rounded clipping, and a vertical light-grey
// line on its left edge (8 points short of the top and of the bottom) while
// `shouldDrawSeparator` is true. Pressed, it takes `selectedColor` (white). Loaded from the
// file "NFBExtensionPredictionView". Main thread.
#pragma once

#include "DORavuZuzodad/suggest/NFBPredictionView.hpp"

class NFBExtensionPredictionView : public NFBPredictionView {
public:
    explicit NFBExtensionPredictionView(const pf::Rect& frame = pf::Rect::zero(),
                                        Style style = Style::default_);

    bool shouldDrawSeparator() const { return m_shouldDrawSeparator; }
    // Every assignment asks for a redraw.
    void setShouldDrawSeparator(bool draw);

    void awakeFromNib() override;
    void draw(const pf::Rect& rect) override;
    void touchesBegan(const pf::TouchSet& touches) override;
    void touchesMoved(const pf::TouchSet& touches) override;
    void touchesEnded(const pf::TouchSet& touches) override;
    void touchesCancelled(const pf::TouchSet& touches) override;

private:
    void configureUI();

    bool m_shouldDrawSeparator = true;
};
