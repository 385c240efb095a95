// Plain data of one HTTP exchange, shared by the client, its transports and the test fakes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/Result.hpp"
#include "platform/values/HttpUrlParts.hpp"

namespace pf {

inline constexpr const char* kNetErrorDomain = "pf.net";

enum class HttpMethod { Get, Post };

enum class CachePolicy { useProtocolCachePolicy, returnCacheDataElseLoad, reloadIgnoringLocalCacheData };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using QueryItems = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // Absolute URL without the query; `query` is appended percent-encoded.
    std::string url;
    HttpHeaders headers;
    QueryItems query;
    std::string body;
    double timeout = 60;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Set by HttpClient when its policy lets this request's plain-http loopback address through;
    // the transport still refuses plain http to any other host.
    bool allowInsecureLoopback = false;
    // Set by HttpClient: a larger answer fails the transfer.
    std::size_t maxBodyBytes = 16u << 20;
    // The caller's own bound on the answer, used in place of the policy's (the image pipeline
    // bounds a picture by its pixel limits); none: the policy's.
    std::optional<std::size_t> bodyLimit;

    // `url` plus the form-encoded query string.
    std::string fullUrl() const;
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;

    bool isSuccess() const { return status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view name) const;
};

using HttpOutcome = Result<HttpResponse>;

const char* methodName(HttpMethod method);

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string percentEncode(std::string_view text);
// "a=1&b=x%20y" from the items, in their order.
std::string formEncode(const QueryItems& items);

}  // namespace pf
