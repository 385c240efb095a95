/*
 * Builds the output in one left-to-right pass over the format, appending arguments to a separate
 * string, which is why inserted text is not scanned. Both format() overloads reduce their
 * arguments to views and share this pass; the views borrow the caller's strings for the length of
 * the call.
 */
#include "platform/values/FormatSubstitution.hpp"

namespace pf {

namespace {

std::string substitute(std::string_view format, const std::vector<std::string_view>& arguments) {
    std::string out;
    out.reserve(format.size());
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c != '%' || i + 1 == format.size()) {
            out += c;
            ++i;
            continue;
        }
        if (format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (format[i + 1] == '@') {
            if (next < arguments.size()) {
                // `next` counts plain placeholders and numbered ones leave it alone, so "%2$@ %@"
                // with a and b gives "b a".
                out += arguments[next++];
            } else {
                out += "%@";
            }
            i += 2;
            continue;
        }
        // "%n$@": a positional placeholder; anything else is copied as it stands.
        std::size_t j = i + 1;
        std::size_t index = 0;
        bool overflow = false;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
            index = index * 10 + static_cast<std::size_t>(format[j] - '0');
            // The flag stays set once the index passes the argument count, so further digits that
            // wrap the index round to a small value cannot select an argument.
            overflow = overflow || index > arguments.size();
            ++j;
        }
        if (j > i + 1 && j + 1 < format.size() && format[j] == '$' && format[j + 1] == '@' && !overflow &&
            index >= 1 && index <= arguments.size()) {
            out += arguments[index - 1];
            i = j + 2;
            continue;
        }
        // Just the '%' is copied and scanning resumes right after it, so in "%d%@" the "%@" still
        // takes an argument.
        out += c;
        ++i;
    }
    return out;
}

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text. `from` must not be empty, or it would match
    // everywhere.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

std::string FormatSubstitution::format(std::string_view format, const std::vector<std::string>& arguments) {
    return substitute(format, std::vector<std::string_view>(arguments.begin(), arguments.end()));
}

std::string FormatSubstitution::format(std::string_view format,
                                       std::initializer_list<std::string_view> arguments) {
    return substitute(format, std::vector<std::string_view>(arguments));
}

std::string FormatSubstitution::objectPlaceholders(std::string_view text) {
    return replaceAll(replaceAll(std::string(text), "%s", "%@"), "$s", "$@");
}

}  // namespace pf
