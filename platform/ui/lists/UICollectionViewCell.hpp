// A cell of a collection view: a content view that fills it, background views, and the
// highlight and selection states (the setters are the overridable hooks). A self-sizing
// layout asks it for the fitting size of its content view. Owned by the collection view while
// shown or queued; main thread.
#pragma once

#include <memory>

#include "platform/ui/lists/UICollectionReusableView.hpp"

namespace pf {

class UICollectionViewCell : public UICollectionReusableView {
public:
    explicit UICollectionViewCell(const Rect& frame = Rect(0, 0, 50, 50));
    ~UICollectionViewCell() override;

    // Joins the cell's subviews once the cell is owned by a shared pointer.
    const std::shared_ptr<UIView>& contentView();
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);

    // The content view's fitting size, starting from the layout's estimate; an axis the
    // content does not decide keeps the estimate.
    std::shared_ptr<UICollectionViewLayoutAttributes> preferredLayoutAttributesFitting(
        const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes) override;

    void layoutSubviews() override;

private:
    friend class UICollectionView;
    bool attachContentView();

    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    bool m_highlighted = false;
    bool m_selected = false;
};

}  // namespace pf
