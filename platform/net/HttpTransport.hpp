// What carries an HTTP request to a server and back. The production transport is libcurl
// (CurlTransport); tests use a scripted fake or a real server on 127.0.0.1; a host may give the
// client a transport of its own (HttpClient::setTransport).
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

    // Whether this transport tells each request when it is sent. A transport that may hold a
    // request before sending it (a queue of its own, as CurlTransport's turns for each host)
    // calls HttpRequest::onSent itself when the request really goes to its server, and returns
    // true. For any other transport (false, the default) the client calls onSent as it hands the
    // request over, and the request the transport gets carries none.
    virtual bool tellsWhenSent() const { return false; }

    // Whether this transport asks each request's arrival (HttpRequest::arrival) before it takes
    // each piece of the body, as HttpArrival says, and holds the transfer when told to. A
    // transport that does returns true. For any other transport (false, the default) nobody sees
    // a body before it is whole: a sender that follows the arrival of bytes (the image pipeline's
    // stall watch and byte budget) judges nothing it cannot see.
    virtual bool reportsArrivals() const { return false; }
};

}  // namespace pf
