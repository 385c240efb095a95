/*
 * Shows one file at a time in the platform's document preview. A request wraps the address and
 * title in a new item, makes that item the whole shared list and returns a preview controller
 * whose data source is the manager. The preview then asks the manager for the count and for the
 * item at an index. The push helper runs such a request on the shared manager and puts the result
 * on the caller's navigation stack.
 */
#include "NKExtensions/widgets/NKQuickLookManager.hpp"

#include <optional>

#include "platform/runtime/ServiceContext.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"

namespace {

// One file of the manager's list: its address and its title.
class NKFileItem : public pf::QLPreviewItem {
public:
    std::optional<pf::Url> previewItemURL() const override { return url; }
    std::optional<std::string> previewItemTitle() const override { return title; }

    std::optional<pf::Url> url;
    std::optional<std::string> title;
};

}  // namespace

std::shared_ptr<NKQuickLookManager> NKQuickLookManager::shared() {
    return pf::ServiceContext::current().get<NKQuickLookManager>();
}

std::shared_ptr<pf::UIViewController> NKQuickLookManager::quickFileController(const pf::Url& url,
                                                                              const std::string& title) {
    auto item = std::make_shared<NKFileItem>();
    item->title = title;
    item->url = url;
    m_items = {item};
    auto preview = std::make_shared<pf::QLPreviewController>();
    // Needs the manager to be owned by a shared_ptr already; otherwise shared_from_this throws
    // std::bad_weak_ptr.
    preview->setDataSource(shared_from_this());
    if (!pf::QLPreviewController::canPreview(*item)) {
        return nullptr;
    }
    return preview;
}

long NKQuickLookManager::numberOfPreviewItems(pf::QLPreviewController&) {
    return static_cast<long>(m_items.size());
}

std::shared_ptr<pf::QLPreviewItem> NKQuickLookManager::previewController(pf::QLPreviewController&,
                                                                         long index) {
    // The index is checked while still signed, so -1 is refused here instead of becoming a huge
    // position in the cast below. With one item in the list, 0 passes and 1 gives null.
    if (index < 0 || index >= static_cast<long>(m_items.size())) {
        return nullptr;
    }
    return m_items[static_cast<std::size_t>(index)];
}

namespace nk {

void nkPushFile(pf::UIViewController& controller, const pf::Url& url, const std::string& title) {
    auto preview = NKQuickLookManager::shared()->quickFileController(url, title);
    if (!preview) {
        return;
    }
    preview->hidesBottomBarWhenPushed = true;
    if (auto navigation = controller.navigationController()) {
        navigation->pushViewController(preview, true);
    }
}

}  // namespace nk
