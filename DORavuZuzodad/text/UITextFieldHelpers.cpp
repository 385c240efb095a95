/*
 * Turns a qualifying autofill or paste into one delayed return press. A list kept in the service
 * context marks the fields whose request waits: a request is refused while its field is listed,
 * and the scheduled work takes the field off again.
 */
#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

// The fields whose delayed return request is waiting: the field and its cell both ask for one
// after the same autofill or paste, and one return must come of it.
struct PendingReturnRequests {
    std::vector<std::weak_ptr<pf::UITextField>> fields;

    bool contains(const std::shared_ptr<pf::UITextField>& field) const {
        // An expired entry locks to null, so it cannot match the live field asked about.
        return std::any_of(fields.begin(), fields.end(),
                           [&](const auto& pending) { return pending.lock() == field; });
    }
    void remove(const std::shared_ptr<pf::UITextField>& field) {
        std::erase_if(fields, [&](const auto& pending) {
            auto held = pending.lock();
            return !held || held == field;
        });
    }
};

}  // namespace

namespace nfb {

bool supportedContentType(const pf::UITextField& field) {
    return pf::PlatformInfo::current().osMajor >= 10 && field.textContentType().has_value();
}

void triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(pf::UITextField& field,
                                                                    const std::string& replacement) {
    // Checked only when the request is made: "ab" stops here, "abc" goes on.
    if (!supportedContentType(field) || nk::length(replacement) <= 2) {
        return;
    }
    auto owner = field.weak_from_this().lock();
    pf::precondition(owner != nullptr, "a text field asking for a delayed return must be shared");
    auto held = std::static_pointer_cast<pf::UITextField>(owner);
    auto pending = pf::ServiceContext::current().get<PendingReturnRequests>();
    if (pending->contains(held)) {
        return;
    }
    pending->fields.push_back(held);
    // Capturing the list makes the removal reach the one the field was added to, whichever context
    // is current by then.
    nk::dispatchMainAfter(0.1, [held, pending] {
        // Removed before the delegate is asked, so an edit made during its answer can request a
        // return of its own.
        pending->remove(held);
        if (auto delegate = held->delegate()) {
            (void)delegate->textFieldShouldReturn(*held);
        }
    });
}

}  // namespace nfb
