#include "platform/testkit/TestDefaults.hpp"

#include "platform/runtime/Clock.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/testkit/TempSandbox.hpp"

namespace pf::test {

namespace {

// Applied at start-up and again after every reset of the service context.
void applyDefaults() {
    Logger::shared().setGate({});
    Logger::shared().setLevel(LogLevel::Verbose);
    Clock::useVirtualTime();
    Locale::setCurrent(Locale("en_US"));
    TimeZone::setCurrent(TimeZone::utc());
    UserDefaults::setBackend(std::make_shared<MemoryDefaultsBackend>());
    DispatchQueue::setMode(DispatchQueue::Mode::Manual);
}

}  // namespace

void installTestDefaults() {
    // Trace lines not captured by the test itself are dropped.
    setTraceRedirect([](std::string_view) {});
    FileManager::setSyncWrites(false);
    Sandbox::setDefaultFactory([] { return std::make_shared<TempSandbox>(); });
    applyDefaults();
    ServiceContext::current().onReset(applyDefaults);
}

}  // namespace pf::test
