/*
 * Holds the state and rules that a client and its transports share for one exchange: ending or
 * resuming a transfer from another thread, building the next hop of a redirect, and writing
 * addresses, headers and failure sentences as text. The cancellation and arrival objects are the
 * parts with shared state; each guards its state with its own mutex and runs the transport's
 * handler after releasing it. For a redirect, followedRedirect picks out the Location,
 * redirectedRequest derives the hop from the request just sent, and withAddressCredentials turns
 * an address's user info into a header. The rest are pure text functions.
 */
#include "platform/net/HttpTypes.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/values/Base64.hpp"
#include "platform/values/Url.hpp"

namespace pf {

std::optional<std::string> httpOrigin(std::string_view url) {
    const auto parts = httpUrlParts(url);
    if (!parts) {
        return std::nullopt;
    }
    return parts->origin();
}

Error httpCancelledError() {
    return Error{kNetErrorDomain, kHttpErrorCancelled, kHttpCancelledMessage};
}

void HttpCancellation::cancel() {
    end(false);
}

void HttpCancellation::cancelKeeping() {
    end(true);
}

// The first call fixes m_keeps, so a later cancel() cannot turn a kept answer into a dropped one.
// The flags are set before the handler runs, which lets the handler read keeps().
void HttpCancellation::end(bool keep) {
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        if (m_cancelled) {
            return;
        }
        m_cancelled = true;
        m_keeps = keep;
        // Moved out under the lock and called after it: a handler that calls isCancelled(),
        // keeps() or onCancel() would otherwise deadlock on this non-recursive mutex.
        handler = std::move(m_handler);
        m_handler = nullptr;
    }
    if (handler) {
        handler();
    }
}

bool HttpCancellation::isCancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool HttpCancellation::keeps() const {
    std::lock_guard lock(m_mutex);
    return m_keeps;
}

void HttpCancellation::onCancel(std::function<void()> handler) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_cancelled) {
            m_handler = std::move(handler);
            return;
        }
    }
    // Already cancelled, so the handler is run here and not stored; end() will not run again to
    // call it.
    if (handler) {
        handler();
    }
}

void HttpArrival::resume() {
    std::function<void()> handler;
    {
        std::lock_guard lock(m_mutex);
        if (!m_handler) {
            // One flag, not a count: several resumes before a handler is set lead to a single call
            // from onResume().
            m_resumed = true;
            return;
        }
        // Copied rather than moved, because a transfer can be held and resumed many times with the
        // same handler.
        handler = m_handler;
    }
    handler();
}

void HttpArrival::onResume(std::function<void()> handler) {
    bool resumed = false;
    {
        std::lock_guard lock(m_mutex);
        m_handler = handler;
        // The early resume is consumed by whichever handler is set next, an empty one included.
        resumed = std::exchange(m_resumed, false);
    }
    if (resumed && handler) {
        handler();
    }
}

namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
    // Searched from the back, so the last of several headers with the same name wins.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
        if (equalsIgnoringCase(it->first, name)) {
            return it->second;
        }
    }
    return std::nullopt;
}
}  // namespace

std::string HttpRequest::fullUrl() const {
    if (query.empty()) {
        return url;
    }
    return url + (url.find('?') == std::string::npos ? "?" : "&") + formEncode(query);
}

std::optional<std::string> HttpRequest::header(std::string_view name) const {
    return findHeader(headers, name);
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
    return findHeader(headers, name);
}

std::string_view trimmedHeaderValue(std::string_view value) {
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> followedRedirect(int status, const HttpHeaders& headers) {
    switch (status) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            break;
        default:
            return std::nullopt;
    }
    const auto location = findHeader(headers, "Location");
    if (!location || trimmedHeaderValue(*location).empty()) {
        return std::nullopt;
    }
    return std::string(trimmedHeaderValue(*location));
}

namespace {
// "user:password" of an address's user info, each percent-decoded, as the Basic scheme sends it.
std::string credentials(std::string_view userInfo) {
    const std::string decoded = percentDecode(userInfo);
    // Basic credentials need the colon even without a password: "ann" becomes "ann:".
    return decoded.find(':') == std::string::npos ? decoded + ":" : decoded;
}
}  // namespace

HttpRequest withAddressCredentials(HttpRequest hop, const UrlParts& parts) {
    hop.url = parts.address();
    if (parts.userInfo && !hop.header("Authorization")) {
        hop.headers.emplace_back("Authorization",
                                 "Basic " + Base64::encode(Data::fromString(credentials(*parts.userInfo))));
    }
    return hop;
}

HttpRequest redirectedRequest(const HttpRequest& sent, int status, const UrlParts& target,
                              const UrlParts& requestOwn) {
    HttpRequest next = sent;
    next.url = target.address();
    // The target's address brings its own query; items left here would be appended to it again by
    // fullUrl().
    next.query.clear();
    next.onSent = nullptr;
    const bool dropsBody =
        sent.method == HttpMethod::Post && (status == 303 || status == 301 || status == 302);
    if (dropsBody) {
        next.method = HttpMethod::Get;
        next.body.clear();
    }
    // Compared with the request's own origin, not the previous hop's. Since headers are copied
    // from `sent`, a header dropped on the way to another origin does not come back if a later hop
    // returns.
    const bool leavesOrigin = target.origin() != requestOwn.origin();
    std::erase_if(next.headers, [&](const auto& header) {
        return (leavesOrigin && equalsIgnoringCase(header.first, "Authorization")) ||
               (dropsBody && (equalsIgnoringCase(header.first, "Content-Type") ||
                              equalsIgnoringCase(header.first, "Content-Length")));
    });
    return next;
}

std::string answerCutShortMessage(int status, std::string_view why) {
    return "The answer (status " + std::to_string(status) + ") was cut short (" + std::string(why) + ").";
}

std::string timedOutMessage(double seconds) {
    char text[32];
    // %g drops trailing zeros, so 60.0 reads "60" and 0.5 reads "0.5".
    std::snprintf(text, sizeof text, "%g", seconds);
    return std::string("The request timed out after ") + text + " s.";
}

std::string asClause(std::string sentence) {
    if (!sentence.empty()) {
        sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
    }
    if (sentence.ends_with('.')) {
        sentence.pop_back();
    }
    return sentence;
}

const char* methodName(HttpMethod method) {
    return method == HttpMethod::Post ? "POST" : "GET";
}

std::string percentEncode(std::string_view text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Taken byte by byte as unsigned, which keeps the table index within 0 to 15: a space (0x20)
    // gives "%20", and a two-byte UTF-8 character gives two escapes.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string formEncode(const QueryItems& items) {
    std::string out;
    for (const auto& [key, value] : items) {
        // Each item writes at least its "=", so `out` is empty only before the first one, even
        // when a key and value are both empty.
        if (!out.empty()) {
            out.push_back('&');
        }
        out += percentEncode(key);
        out.push_back('=');
        out += percentEncode(value);
    }
    return out;
}

}  // namespace pf
