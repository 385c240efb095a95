// Owns the process-wide singletons (`OVManager::shared()`, `NFBTheme::shared()`…).
//
// A singleton is created on first use and lives until reset(), which destroys every one in
// the reverse order of creation. Tests reset the context between cases so that no state
// leaks from one test to the next. Used on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace pf {

class ServiceContext {
public:
    static ServiceContext& current();

    // The instance of T, made with `T()` (or the registered factory) on first use.
    template <class T>
    std::shared_ptr<T> get() {
        auto key = std::type_index(typeid(T));
        if (auto it = m_services.find(key); it != m_services.end()) {
            return std::static_pointer_cast<T>(it->second);
        }
        std::shared_ptr<T> made;
        if (auto f = m_factories.find(key); f != m_factories.end()) {
            made = std::static_pointer_cast<T>(f->second());
        } else {
            made = std::make_shared<T>();
        }
        m_services.emplace(key, made);
        m_order.push_back(key);
        return made;
    }

    // Puts a given instance in place (tests use it for fakes).
    template <class T>
    void set(std::shared_ptr<T> instance) {
        auto key = std::type_index(typeid(T));
        if (!m_services.count(key)) {
            m_order.push_back(key);
        }
        m_services[key] = std::move(instance);
    }

    // Makes later first uses of T call `factory` (kept across reset()).
    template <class T>
    void setFactory(std::function<std::shared_ptr<T>()> factory) {
        m_factories[std::type_index(typeid(T))] = [factory] { return std::shared_ptr<void>(factory()); };
    }

    template <class T>
    bool has() const {
        return m_services.count(std::type_index(typeid(T))) != 0;
    }

    // Destroys every singleton, newest first. Hooks registered with onReset run afterwards.
    void reset();
    void onReset(std::function<void()> hook);

private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::vector<std::type_index> m_order;
    std::vector<std::function<void()>> m_resetHooks;
};

}  // namespace pf
