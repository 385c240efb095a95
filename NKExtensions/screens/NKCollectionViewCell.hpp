// The base collection cell that shows an NKRowObject through optional outlets an interface
// file connects (title, subtitle, image; a progress indicator for derived cells). A missing
// outlet is skipped; labels are only given their text, never hidden. Set up, it plays its
// appear animation (a growth from nothing over 0.2 to 0.5 s) when its parent controller adopts
// NKCollectionViewCellProtocol and asks for it, unless `mustNeverAnimate` is set.
//
// Three hooks (cellDidSelect, cellDidDisappear, cellWillDisplay) do nothing here: derived cells
// override them and list controllers call them. The outlets are strong; the parent controller
// is weak. Main thread.
#pragma once

#include <memory>

#include "NKExtensions/screens/NKCellProtocol.hpp"
#include "NKExtensions/screens/NKRowObject.hpp"
#include "platform/ui/controls/UIProgressView.hpp"
#include "platform/ui/lists/UICollectionViewCell.hpp"

class NKCollectionViewCell : public pf::UICollectionViewCell, public NKCellProtocol {
public:
    static constexpr double kShortestAppearDuration = 0.2;
    static constexpr double kLongestAppearDuration = 0.5;
    static constexpr pf::CGFloat kAppearStartScale = 0.01;

    explicit NKCollectionViewCell(const pf::Rect& frame = pf::Rect(0, 0, 50, 50))
        : pf::UICollectionViewCell(frame) {}

    std::shared_ptr<pf::UILabel> nkTitleLabel() const override { return m_titleLabel; }
    void setNkTitleLabel(std::shared_ptr<pf::UILabel> label) override { m_titleLabel = std::move(label); }
    std::shared_ptr<pf::UILabel> nkSubTitleLabel() const override { return m_subTitleLabel; }
    void setNkSubTitleLabel(std::shared_ptr<pf::UILabel> label) override {
        m_subTitleLabel = std::move(label);
    }
    std::shared_ptr<pf::UIImageView> nkImageView() const override { return m_imageView; }
    void setNkImageView(std::shared_ptr<pf::UIImageView> imageView) override {
        m_imageView = std::move(imageView);
    }
    std::shared_ptr<pf::UIProgressView> nkProgressIndicator() const { return m_progressIndicator; }
    void setNkProgressIndicator(std::shared_ptr<pf::UIProgressView> indicator) {
        m_progressIndicator = std::move(indicator);
    }
    std::shared_ptr<pf::UIViewController> parentController() const override {
        return m_parentController.lock();
    }
    void setParentController(const std::shared_ptr<pf::UIViewController>& controller) override {
        m_parentController = controller;
    }

    // The row last given to setup.
    std::shared_ptr<NKRowObject> currentAssociatedRow;
    bool mustNeverAnimate = false;

    // Binds `row` (texts and image; the remote image is not loaded), then plays the appear
    // animation when the parent asks for it.
    virtual void setup(const std::shared_ptr<NKRowObject>& row,
                       const std::shared_ptr<pf::UIViewController>& controller);
    // Scales the cell to 0.01 at once, then back to full size in a plain animation of a
    // duration drawn between 0.2 and 0.5 s.
    virtual void animateCell();
    virtual void cellDidSelect() {}
    virtual void cellDidDisappear() {}
    virtual void cellWillDisplay() {}

private:
    std::shared_ptr<pf::UILabel> m_titleLabel;
    std::shared_ptr<pf::UILabel> m_subTitleLabel;
    std::shared_ptr<pf::UIImageView> m_imageView;
    std::shared_ptr<pf::UIProgressView> m_progressIndicator;
    std::weak_ptr<pf::UIViewController> m_parentController;
};
