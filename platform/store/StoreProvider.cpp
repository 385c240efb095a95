/*
 * Opens the store on first demand and hands out the same handle until the configuration is
 * replaced or the store is closed. store() builds on open() and turns its error into a fatal stop.
 */
#include "platform/store/StoreProvider.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<StoreProvider> StoreProvider::shared() {
    return ServiceContext::current().get<StoreProvider>();
}

void StoreProvider::setConfiguration(StoreConfiguration configuration) {
    m_configuration = std::move(configuration);
    m_store.reset();
}

Result<std::shared_ptr<Store>> StoreProvider::open() {
    if (m_store) {
        return m_store;
    }
    if (!m_configuration) {
        fatal("StoreProvider: no store configuration was set");
    }
    auto opened = Store::open(*m_configuration);
    // A failed open leaves m_store null, so the next call tries again.
    if (opened) {
        m_store = opened.value();
    }
    return opened;
}

std::shared_ptr<Store> StoreProvider::store() {
    auto opened = open();
    if (!opened) {
        fatal("The store cannot be opened: " + opened.error().localizedDescription);
    }
    return opened.value();
}

}  // namespace pf
