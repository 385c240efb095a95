// FormatSubstitution: fills the object placeholders of a localised format text.
//
// "%@" takes the next argument, "%n$@" the n-th (from 1), and "%%" writes one '%'. Arguments
// are inserted literally and never scanned again, so a document or user text passed as an
// argument cannot act as a format. Nothing else is a placeholder: other '%' sequences, and
// placeholders whose argument is missing, stay as written. This is never a printf format.
//
// Stateless; any thread.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class FormatSubstitution {
public:
    static std::string format(std::string_view format, const std::vector<std::string>& arguments);
    static std::string format(std::string_view format, std::initializer_list<std::string_view> arguments);

    // A localised text with C-string placeholders turned into object placeholders: every
    // "%s" becomes "%@", then every "$s" becomes "$@" (so "%1$s" becomes "%1$@").
    static std::string objectPlaceholders(std::string_view text);
};

}  // namespace pf
