// A section header or footer of a table view: a content view that fills it and a title label
// made on first use. Views from the table's registration are reusable and go back to their
// queue when they leave the screen; others are dropped. Owned by the table while visible or
// queued; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UITableViewHeaderFooterView : public UIView {
public:
    // init(reuseIdentifier:).
    explicit UITableViewHeaderFooterView(std::optional<std::string> reuseIdentifier);
    // The form an interface file uses.
    explicit UITableViewHeaderFooterView(const Rect& frame = Rect(0, 0, 320, 28));
    ~UITableViewHeaderFooterView() override;

    const std::optional<std::string>& reuseIdentifier() const { return m_reuseIdentifier; }
    // Joins the view's subviews once the view is owned by a shared pointer.
    const std::shared_ptr<UIView>& contentView();
    std::shared_ptr<UILabel> textLabel();

    // Called by the table just before a queued view is handed out again. Counted.
    virtual void prepareForReuse();
    int prepareForReuseCount() const { return m_prepareForReuseCount; }
    bool isReusable() const { return m_reusable; }

    void layoutSubviews() override;

private:
    friend class UITableView;
    bool attachContentView();

    std::optional<std::string> m_reuseIdentifier;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel;
    int m_prepareForReuseCount = 0;
    bool m_reusable = false;
};

}  // namespace pf
