// A row of a table view: a content view that holds what the row shows, the standard labels
// and image of the built-in styles (made on first use), an accessory, and the selection and
// highlight states with their background views.
//
// A cell made by the table's registration (class or nib) is "dequeued" and goes back to its
// reuse queue when it leaves the screen; a cell the data source makes itself never does. A
// reused cell keeps everything it was given (accessory, insets, colours); prepareForReuse is
// the place to reset. The content view fills the cell, less the accessory's width. Owned by
// the table while visible or queued; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/geom/UIEnums.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/ui/lists/ListTypes.hpp"

namespace pf {

class UITableViewCell : public UIView {
public:
    static constexpr CGFloat kDefaultHeight = 44;
    // The width taken by a standard accessory (chevron, checkmark, info button).
    static constexpr CGFloat kAccessoryWidth = 40;

    // init(style:reuseIdentifier:).
    UITableViewCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form an interface file uses: a default-style cell with the designed frame.
    explicit UITableViewCell(const Rect& frame = Rect(0, 0, 320, kDefaultHeight));
    ~UITableViewCell() override;

    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    UITableViewCellStyle style() const { return m_style; }
    // The view that holds the row's content. It joins the cell's subviews as soon as the cell
    // is owned by a shared pointer (a constructor cannot add subviews yet).
    const std::shared_ptr<UIView>& contentView();
    // The built-in style's views, added to the content view on first use. The detail label
    // exists for the value and subtitle styles only.
    std::shared_ptr<UILabel> textLabel();
    std::shared_ptr<UILabel> detailTextLabel();
    std::shared_ptr<UIImageView> imageView();

    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A custom accessory, shown instead of the standard one.
    const std::shared_ptr<UIView>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { m_selectionStyle = style; }
    const std::shared_ptr<UIView>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    // Shown behind the content while the cell is selected or highlighted.
    const std::shared_ptr<UIView>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);

    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);

    const EdgeInsets& separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& inset) { m_separatorInset = inset; }

    // Called by the table just before a queued cell is handed out again. Counted.
    virtual void prepareForReuse();
    int prepareForReuseCount() const { return m_prepareForReuseCount; }

    // True when the cell came from the table's registration and so goes back to a queue.
    bool isReusable() const { return m_reusable; }

    void layoutSubviews() override;

private:
    friend class UITableView;
    void makeContentView();
    // Adds the content view to the cell once the cell is shared; false before.
    bool attachContentView();
    void updateSelectedBackground();
    CGFloat accessoryWidth() const;

    std::optional<std::string> m_reuseIdentifier;
    UITableViewCellStyle m_style = UITableViewCellStyle::default_;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    std::shared_ptr<UILabel> m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::none;
    std::shared_ptr<UIView> m_accessoryView;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::default_;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_selectedBackgroundView;
    bool m_selected = false;
    bool m_highlighted = false;
    EdgeInsets m_separatorInset{0, 15, 0, 0};
    int m_prepareForReuseCount = 0;
    bool m_reusable = false;
};

}  // namespace pf
