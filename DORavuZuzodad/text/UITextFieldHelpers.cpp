#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"

#include <memory>

#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"

namespace nfb {

bool supportedContentType(const pf::UITextField& field) {
    return pf::PlatformInfo::current().osMajor >= 10 && field.textContentType().has_value();
}

void triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(pf::UITextField& field,
                                                                    const std::string& replacement) {
    if (!supportedContentType(field) || nk::length(replacement) <= 2) {
        return;
    }
    auto owner = field.weak_from_this().lock();
    pf::precondition(owner != nullptr, "a text field asking for a delayed return must be shared");
    auto held = std::static_pointer_cast<pf::UITextField>(owner);
    nk::dispatchMainAfter(0.1, [held] {
        if (auto delegate = held->delegate()) {
            (void)delegate->textFieldShouldReturn(*held);
        }
    });
}

}  // namespace nfb
