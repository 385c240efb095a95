/*
 * Writes a dictionary as compact JSON and turns a failure of the writer into an empty result.
 */
#include "Merrow/botmodel/Stringify.hpp"

#include "platform/runtime/Json.hpp"

namespace ov {

std::optional<std::string> stringify(const pf::Object& dictionary) {
    auto written = pf::writeJson(pf::Value(dictionary), pf::JsonStyle::Compact);
    if (!written) {
        return std::nullopt;
    }
    return std::move(written).value();
}

}  // namespace ov
