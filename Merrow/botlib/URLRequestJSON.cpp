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

// Header names are case-insensitive: a value under any spelling is removed.
void removeHeader(pf::HttpRequest& request, std::string_view name) {
    std::erase_if(request.headers, [&](const auto& header) { return sameName(header.first, name); });
}

// An earlier value under any spelling is replaced.
void setHeader(pf::HttpRequest& request, std::string_view name, std::string value) {
    removeHeader(request, name);
    request.headers.emplace_back(std::string(name), std::move(value));
}

}  // namespace

namespace ov {

void setApplicationJSONContentType(pf::HttpRequest& request) {
    setHeader(request, "Content-Type", "application/json; charset=UTF-8");
}

void setToken(pf::HttpRequest& request, const std::string& token) {
    setApplicationJSONContentType(request);
    // An empty token is no credential: the request carries none, rather than an empty one.
    if (token.empty()) {
        removeHeader(request, "Authorization");
        return;
    }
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
