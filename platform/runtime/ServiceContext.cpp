#include "platform/runtime/ServiceContext.hpp"

namespace pf {

ServiceContext& ServiceContext::current() {
    static ServiceContext context;
    return context;
}

void ServiceContext::reset() {
    // Destroy newest first; a destructor may look up another singleton, which must still
    // be there, so each one is taken out of the map only when its turn comes. Destructors
    // run outside the lock: one may join a worker thread that is itself looking something up.
    for (;;) {
        std::shared_ptr<void> keepAlive;
        {
            std::lock_guard lock(m_mutex);
            if (m_order.empty()) {
                m_services.clear();
                break;
            }
            auto key = m_order.back();
            m_order.pop_back();
            auto it = m_services.find(key);
            if (it == m_services.end()) {
                continue;
            }
            keepAlive = std::move(it->second);
            m_services.erase(it);
        }
        keepAlive.reset();
    }
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard lock(m_mutex);
        hooks = m_resetHooks;
    }
    for (auto& hook : hooks) {
        hook();
    }
}

void ServiceContext::onReset(std::function<void()> hook) {
    std::lock_guard lock(m_mutex);
    m_resetHooks.push_back(std::move(hook));
}

}  // namespace pf
