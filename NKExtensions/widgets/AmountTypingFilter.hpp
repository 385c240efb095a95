// The typing filter of the amount and currency fields, as a pure function: given the field's
// text, the decimal separator and the maximum number of fraction digits of the field's
// source formatter, the text the field must show, or none when the text is left as it is.
//
// - A text without the separator (or an empty separator) is left as it is.
// - With a limit of 0 every separator is removed.
// - With two separators or more, the last one is removed; then, when the part after the
//   first separator (up to the next one, if any is left) is longer than the limit, the text
//   becomes what is before the first separator, the separator, and the first `limit`
//   characters of the last part. Characters are user-perceived characters; nothing but the
//   separator is looked at. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nk {

std::optional<std::string> filterTypedAmount(std::string_view text, std::string_view separator,
                                             int maximumFractionDigits);

}  // namespace nk
