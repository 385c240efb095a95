#include "platform/runtime/ServiceContext.hpp"

namespace pf {

ServiceContext& ServiceContext::current() {
    static ServiceContext context;
    return context;
}

void ServiceContext::reset() {
    // Destroy newest first; a destructor may look up another singleton, which must still
    // be there, so each one is taken out of the map only when its turn comes.
    while (!m_order.empty()) {
        auto key = m_order.back();
        m_order.pop_back();
        auto it = m_services.find(key);
        if (it == m_services.end()) {
            continue;
        }
        auto keepAlive = std::move(it->second);
        m_services.erase(it);
        keepAlive.reset();
    }
    m_services.clear();
    for (auto& hook : m_resetHooks) {
        hook();
    }
}

void ServiceContext::onReset(std::function<void()> hook) {
    m_resetHooks.push_back(std::move(hook));
}

}  // namespace pf
