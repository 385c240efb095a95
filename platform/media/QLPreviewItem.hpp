// One document the preview controller can show: its address and its title. Abstract, as the
// platform's protocol is; data sources hand items out shared. Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/NSObject.hpp"
#include "platform/values/Url.hpp"

namespace pf {

class QLPreviewItem : public NSObject {
public:
    virtual std::optional<Url> previewItemURL() const = 0;
    virtual std::optional<std::string> previewItemTitle() const { return std::nullopt; }
};

// Whether the preview can show a document at `url`: a file address whose extension is one of
// the kinds the preview knows (documents, text, pictures, sound and film), compared without
// case. Other schemes and unknown kinds are refused.
bool canPreviewDocument(const Url& url);

}  // namespace pf
