// The document preview screen: it shows the items its data source hands out, one at a time
// (`currentPreviewItemIndex`). It asks the data source when its view is about to appear and
// at each `reloadData`, and keeps what it was given (`previewItems`); a document is never
// opened or drawn here. `canPreview` answers for an item by the kinds of file the preview
// knows (canPreviewDocument). The data source is weak; main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/media/QLPreviewControllerDataSource.hpp"
#include "platform/media/QLPreviewItem.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

namespace pf {

class QLPreviewController : public UIViewController {
public:
    QLPreviewController() = default;
    // init(nibName:bundle:).
    QLPreviewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle)
        : UIViewController(std::move(nibName), std::move(bundle)) {}

    // Whether the preview can show the item: an item without a file address cannot be shown.
    static bool canPreview(const QLPreviewItem& item);

    std::shared_ptr<QLPreviewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<QLPreviewControllerDataSource>& dataSource) {
        m_dataSource = dataSource;
    }

    // Asks the data source again.
    void reloadData();
    int reloadDataCount() const { return m_reloads; }

    // The items the data source gave at the last query.
    const std::vector<std::shared_ptr<QLPreviewItem>>& previewItems() const { return m_items; }
    long currentPreviewItemIndex() const { return m_currentIndex; }
    void setCurrentPreviewItemIndex(long index) { m_currentIndex = index; }
    // The shown item; none when the index is outside the items.
    std::shared_ptr<QLPreviewItem> currentPreviewItem() const;

    void viewWillAppear(bool animated) override;

private:
    void queryDataSource();

    std::weak_ptr<QLPreviewControllerDataSource> m_dataSource;
    std::vector<std::shared_ptr<QLPreviewItem>> m_items;
    long m_currentIndex = 0;
    int m_reloads = 0;
};

}  // namespace pf
