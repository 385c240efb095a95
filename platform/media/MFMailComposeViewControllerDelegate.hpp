// What a mail composer tells its delegate when the user leaves it: the result and, for a
// failure, the error. The delegate dismisses the composer. Held weakly; main thread.
#pragma once

#include <optional>

#include "platform/runtime/Error.hpp"

namespace pf {

class MFMailComposeViewController;

enum class MFMailComposeResult : int { cancelled = 0, saved = 1, sent = 2, failed = 3 };

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController(MFMailComposeViewController& controller, MFMailComposeResult result,
                                       const std::optional<Error>& error) = 0;
};

}  // namespace pf
