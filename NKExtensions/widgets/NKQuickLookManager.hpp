// File previews with the platform's document preview: the manager is the data source of the
// preview controllers it makes and holds one list with the file of its last request, so that
// every preview it made shows that file when it reloads. `nkPushFile` pushes the preview of a
// file on a screen's navigation controller. One manager per service context; main thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/QLPreviewController.hpp"
#include "platform/media/QLPreviewControllerDataSource.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

class NKQuickLookManager : public pf::NSObject,
                           public pf::QLPreviewControllerDataSource,
                           public std::enable_shared_from_this<NKQuickLookManager> {
public:
    static std::shared_ptr<NKQuickLookManager> shared();

    // A plain preview controller for the file, or none when the preview cannot show it; the
    // manager's list holds the file in both cases.
    std::shared_ptr<pf::UIViewController> quickFileController(const pf::Url& url, const std::string& title);

    long numberOfPreviewItems(pf::QLPreviewController& controller) override;
    std::shared_ptr<pf::QLPreviewItem> previewController(pf::QLPreviewController& controller,
                                                         long index) override;

private:
    std::vector<std::shared_ptr<pf::QLPreviewItem>> m_items;
};

namespace nk {

// Pushes the file's preview (hiding the bottom bar) on the controller's navigation
// controller; nothing when the file cannot be previewed or there is no navigation controller.
void nkPushFile(pf::UIViewController& controller, const pf::Url& url, const std::string& title);

}  // namespace nk
