// The process-wide store accessor that the layers below the entry point use.
//
// It holds the configuration of the process's store and, once opened, the store itself, so
// that every access gets the same open store. The entry point (or the store model, on first
// use) sets the configuration; a test puts an in-memory or temp-directory configuration in
// place, or a whole provider. Lives in the service context; main thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/runtime/Result.hpp"
#include "platform/store/Store.hpp"
#include "platform/store/StoreConfiguration.hpp"

namespace pf {

class StoreProvider {
public:
    static std::shared_ptr<StoreProvider> shared();

    // Replaces the configuration; the store opened with the previous one is let go.
    void setConfiguration(StoreConfiguration configuration);
    bool hasConfiguration() const { return m_configuration.has_value(); }
    const std::optional<StoreConfiguration>& configuration() const { return m_configuration; }

    // The open store; opens it with the configuration on first use. Programming error when
    // there is no configuration.
    Result<std::shared_ptr<Store>> open();
    // The open store, for callers that take the store as always there: when it cannot be
    // opened the program stops with the error, since no usable handle exists.
    std::shared_ptr<Store> store();

    // The store opened through the provider, or null when none is open; opens nothing.
    const std::shared_ptr<Store>& openedStore() const { return m_store; }

    // Drops the open store (it closes when no one else holds it); the next access opens it again.
    void close() { m_store.reset(); }

private:
    std::optional<StoreConfiguration> m_configuration;
    std::shared_ptr<Store> m_store;
};

}  // namespace pf
