/*
 * Works from a cached list that is rebuilt from the data source at each appearance and each
 * reload, so a change in the source goes unseen in between.
 */
#include "platform/media/QLPreviewController.hpp"

namespace pf {

bool QLPreviewController::canPreview(const QLPreviewItem& item) {
    auto url = item.previewItemURL();
    return url && canPreviewDocument(*url);
}

void QLPreviewController::reloadData() {
    ++m_reloads;
    queryDataSource();
}

std::shared_ptr<QLPreviewItem> QLPreviewController::currentPreviewItem() const {
    // The index is set unchecked and kept across queries, so it may be negative or lie past a list
    // that has since shrunk.
    if (m_currentIndex < 0 || m_currentIndex >= static_cast<long>(m_items.size())) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(m_currentIndex)];
}

void QLPreviewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    queryDataSource();
}

void QLPreviewController::queryDataSource() {
    m_items.clear();
    auto source = dataSource();
    if (!source) {
        return;
    }
    const long count = source->numberOfPreviewItems(*this);
    for (long i = 0; i < count; ++i) {
        m_items.push_back(source->previewController(*this, i));
    }
}

}  // namespace pf
