// A view a collection view reuses: supplementary views (section headers and footers) and,
// through UICollectionViewCell, the cells. Views from the collection's registration go back to
// their reuse queue when the collection drops them; prepareForReuse runs before they are handed
// out again. Owned by the collection view while shown or queued; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/core/UIView.hpp"
#include "platform/ui/lists/UICollectionViewLayoutAttributes.hpp"

namespace pf {

class UICollectionReusableView : public UIView {
public:
    explicit UICollectionReusableView(const Rect& frame = Rect::zero());
    ~UICollectionReusableView() override;

    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    // Called before a queued view is handed out again. Counted.
    virtual void prepareForReuse();
    int prepareForReuseCount() const { return m_prepareForReuseCount; }
    bool isReusable() const { return m_reusable; }

    // The attributes the view asks for, given the layout's (self-sizing layouts ask); the
    // default keeps them.
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> preferredLayoutAttributesFitting(
        const std::shared_ptr<UICollectionViewLayoutAttributes>& attributes);
    // The layout's attributes, applied when the view is placed.
    virtual void apply(const UICollectionViewLayoutAttributes& attributes);

private:
    friend class UICollectionView;
    std::optional<std::string> m_reuseIdentifier;
    // The supplementary kind the view was dequeued for; none for cells.
    std::optional<std::string> m_elementKind;
    int m_prepareForReuseCount = 0;
    bool m_reusable = false;
};

}  // namespace pf
