#include "platform/testkit/TestDefaults.hpp"

#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf::test {

void installTestDefaults() {
    ServiceContext::current().onReset([] { Logger::shared().setGate({}); });
}

}  // namespace pf::test
