// Helpers on any text field that the form builder's fields and cells share.
#pragma once

#include <string>

#include "platform/ui/core/UITextField.hpp"

namespace nfb {

// True when the running system (pf::PlatformInfo::osMajor) is 10 or later and the field
// declares a content type, that is when autofill may fill it.
bool supportedContentType(const pf::UITextField& field);

// The return press that follows an autofill or a paste of `replacement`: when the field
// declares a content type (see supportedContentType) and `replacement` is longer than two
// user-perceived characters, 0.1 s later on the main loop the field's delegate (as the field's
// `delegate()` gives it then) is asked `textFieldShouldReturn` with the field, its answer
// ignored; otherwise nothing happens. While a request of the field waits, a second one (the
// field and its cell both ask after the same edit) is dropped: one return per edit. The
// scheduled work holds the field until it has run.
// The field must be owned by a std::shared_ptr. Main thread.
void triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(pf::UITextField& field,
                                                                    const std::string& replacement);

}  // namespace nfb
