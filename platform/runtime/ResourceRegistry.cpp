/*
 * Keeps type-erased resources in one map under (kind, bundle name, name) and picks the bundle that
 * serves a name. add(), has() and find() share one mutex and build an owning key from their
 * arguments. locate() uses neither the map nor the mutex: it asks the bundles themselves, and
 * resolve() in the header then reads the entry of the bundle it chose.
 */
#include "platform/runtime/ResourceRegistry.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {
struct RegistrySlot {
    std::shared_ptr<ResourceRegistry> registry = std::make_shared<ResourceRegistry>();
};
}  // namespace

std::shared_ptr<ResourceRegistry> ResourceRegistry::shared() {
    return ServiceContext::current().get<RegistrySlot>()->registry;
}

void ResourceRegistry::add(std::string kind, std::string bundleName, std::string name, std::any resource) {
    // Declared before the lock so that it is destroyed after it: the destructor of a replaced
    // resource runs with the mutex released.
    std::any replaced;
    std::lock_guard lock(m_mutex);
    auto& slot = m_resources[Key{std::move(kind), std::move(bundleName), std::move(name)}];
    replaced = std::exchange(slot, std::move(resource));
}

bool ResourceRegistry::has(std::string_view kind, std::string_view bundleName, std::string_view name) const {
    std::lock_guard lock(m_mutex);
    return m_resources.count(Key{std::string(kind), std::string(bundleName), std::string(name)}) != 0;
}

std::optional<std::any> ResourceRegistry::find(std::string_view kind, std::string_view bundleName,
                                               std::string_view name) const {
    std::lock_guard lock(m_mutex);
    auto it = m_resources.find(Key{std::string(kind), std::string(bundleName), std::string(name)});
    if (it == m_resources.end()) {
        return std::nullopt;
    }
    // A copy, so the caller can use it after the lock is gone even if add() replaces the entry
    // meanwhile.
    return it->second;
}

std::shared_ptr<Bundle> ResourceRegistry::locate(std::string_view kind, std::string_view name,
                                                 const std::shared_ptr<Bundle>& library,
                                                 LookupPolicy policy) {
    auto host = Bundle::main();
    // A null bundle holds nothing, so `library` may be null under every policy.
    auto holds = [&](const std::shared_ptr<Bundle>& bundle) { return bundle && bundle->has(name, kind); };
    switch (policy) {
        case LookupPolicy::hostFirst:
            return holds(host) ? host : holds(library) ? library : nullptr;
        case LookupPolicy::libraryFirst:
            return holds(library) ? library : holds(host) ? host : nullptr;
        case LookupPolicy::libraryOnly:
            return holds(library) ? library : nullptr;
        case LookupPolicy::hostOnly:
            return holds(host) ? host : nullptr;
    }
    return nullptr;
}

}  // namespace pf
