// What carries an HTTP request to a server and back. The production transport is libcurl
// (CurlTransport); tests use a scripted fake or a real server on 127.0.0.1.
#pragma once

#include <functional>

#include "platform/net/HttpTypes.hpp"

namespace pf {

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Sends the request; `done` is called exactly once, on any thread, unless the process exits
    // first: a transport may then drop it uncalled.
    virtual void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) = 0;
};

}  // namespace pf
