// Where a preview controller finds its documents: how many there are and the item at an
// index. Held weakly by the preview controller; main thread.
#pragma once

#include <memory>

namespace pf {

class QLPreviewController;
class QLPreviewItem;

class QLPreviewControllerDataSource {
public:
    virtual ~QLPreviewControllerDataSource() = default;
    virtual long numberOfPreviewItems(QLPreviewController& controller) = 0;
    virtual std::shared_ptr<QLPreviewItem> previewController(QLPreviewController& controller, long index) = 0;
};

}  // namespace pf
