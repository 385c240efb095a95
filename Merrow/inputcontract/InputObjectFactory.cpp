/*
 * Keeps one factory pointer in a holder fetched from the current service context, so setShared()
 * affects what shared() and required() return under that same context.
 */
#include "Merrow/inputcontract/InputObjectFactory.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

struct InputObjectFactoryHolder {
    std::shared_ptr<InputObjectFactory> factory;
};

}  // namespace

std::shared_ptr<InputObjectFactory> InputObjectFactory::shared() {
    return pf::ServiceContext::current().get<InputObjectFactoryHolder>()->factory;
}

void InputObjectFactory::setShared(std::shared_ptr<InputObjectFactory> factory) {
    pf::ServiceContext::current().get<InputObjectFactoryHolder>()->factory = std::move(factory);
}

InputObjectFactory& InputObjectFactory::required() {
    auto factory = shared();
    if (!factory) {
        pf::fatal("InputObjectFactory: no factory is registered; the SDK registers one at start-up");
    }
    // The local pointer ends here; the holder's own share keeps the referenced factory alive.
    return *factory;
}
