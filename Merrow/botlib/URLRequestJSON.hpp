// JSON helpers for building an HTTP request by hand: a JSON body, the JSON content type and a
// bearer token. The event-log sender builds its POST with them.
//
// setBody() writes the value compactly, dates as milliseconds since 1970 (the way the
// analytics event writes itself); a value that cannot be written as JSON (NaN, an infinity,
// invalid UTF-8) is a programming error (the event-log sender is handed only events the
// analytics builder has found can be written). setToken() adds a credential: callers hand it only
// requests that go to the server the token belongs to. Plain functions on the request; any
// thread.
#pragma once

#include <string>
#include <type_traits>

#include "platform/net/HttpTypes.hpp"
#include "platform/runtime/Value.hpp"

namespace ov {

// Sets (or replaces) the header "Content-Type: application/json; charset=UTF-8".
void setApplicationJSONContentType(pf::HttpRequest& request);

// Sets the JSON content type, then "Authorization: Bearer <token>" (replacing an earlier one); an
// empty token leaves the request without an "Authorization" header.
void setToken(pf::HttpRequest& request, const std::string& token);

// Sets the request body to the JSON text of `json`.
void setBody(pf::HttpRequest& request, const pf::Value& json);

// Sets the request body to the JSON of a value that encodes itself (`value.encode()`).
template <class T>
requires requires(const T& value) {
    { value.encode() } -> std::convertible_to<pf::Value>;
}
void setBody(pf::HttpRequest& request, const T& value) {
    setBody(request, pf::Value(value.encode()));
}

}  // namespace ov
