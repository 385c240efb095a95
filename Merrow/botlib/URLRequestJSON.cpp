#include "Merrow/botlib/URLRequestJSON.hpp"

#include <algorithm>
#include <cctype>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Json.hpp"

namespace {

bool sameName(const std::string& a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Header names are case-insensitive: an earlier value under any spelling is replaced.
void setHeader(pf::HttpRequest& request, std::string_view name, std::string value) {
    std::erase_if(request.headers, [&](const auto& header) { return sameName(header.first, name); });
    request.headers.emplace_back(std::string(name), std::move(value));
}

}  // namespace

namespace ov {

void setApplicationJSONContentType(pf::HttpRequest& request) {
    setHeader(request, "Content-Type", "application/json; charset=UTF-8");
}

void setToken(pf::HttpRequest& request, const std::string& token) {
    setApplicationJSONContentType(request);
    setHeader(request, "Authorization", "Bearer " + token);
}

void setBody(pf::HttpRequest& request, const pf::Value& json) {
    auto text = pf::writeJson(json);
    if (!text.ok()) {
        pf::fatal("setBody: the value cannot be written as JSON: " + text.error().localizedDescription);
    }
    request.body = std::move(text).value();
}

}  // namespace ov
