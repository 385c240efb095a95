// What carries the requests of the tests that run over both kinds of transport: the client's own
// curl transport, or a transport of a host's kind, written from HttpTransport.hpp alone
// (test::EasyTransport).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/net/HttpClient.hpp"
#include "platform/testkit/net/EasyTransport.hpp"

namespace pf::test {

enum class Carrier { curl, hostTransport };

inline std::string carrierName(const ::testing::TestParamInfo<Carrier>& info) {
    return info.param == Carrier::curl ? "curl" : "hostTransport";
}

// A client whose requests the carrier takes (the curl transport is the client's own default).
inline std::shared_ptr<HttpClient> clientCarriedBy(Carrier carrier) {
    return std::make_shared<HttpClient>(carrier == Carrier::hostTransport ? std::make_shared<EasyTransport>()
                                                                          : nullptr);
}

}  // namespace pf::test
