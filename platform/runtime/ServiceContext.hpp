// Owns the process-wide singletons (`OVManager::shared()`, `NFBTheme::shared()`…).
//
// A singleton is created on first use and lives until reset(), which destroys every one in
// the reverse order of creation. Tests reset the context between cases so that no state
// leaks from one test to the next. Look-ups are locked, so a worker thread may fetch a
// singleton too (the object itself decides what it allows off the main thread); reset()
// runs on the main thread and destroys each singleton outside the lock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pf {

class ServiceContext {
public:
    static ServiceContext& current();

    // The instance of T, made with `T()` (or the registered factory) on first use.
    template <class T>
    std::shared_ptr<T> get() {
        std::lock_guard lock(m_mutex);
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
        std::shared_ptr<void> replaced;
        {
            std::lock_guard lock(m_mutex);
            auto key = std::type_index(typeid(T));
            if (!m_services.count(key)) {
                m_order.push_back(key);
            }
            replaced = std::exchange(m_services[key], std::move(instance));
        }
        // `replaced` is destroyed here, outside the lock.
    }

    // Makes later first uses of T call `factory` (kept across reset()).
    template <class T>
    void setFactory(std::function<std::shared_ptr<T>()> factory) {
        std::lock_guard lock(m_mutex);
        m_factories[std::type_index(typeid(T))] = [factory] { return std::shared_ptr<void>(factory()); };
    }

    template <class T>
    bool has() const {
        std::lock_guard lock(m_mutex);
        return m_services.count(std::type_index(typeid(T))) != 0;
    }

    // Destroys every singleton, newest first. Hooks registered with onReset run afterwards.
    void reset();
    void onReset(std::function<void()> hook);

private:
    mutable std::recursive_mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
    std::unordered_map<std::type_index, std::function<std::shared_ptr<void>()>> m_factories;
    std::vector<std::type_index> m_order;
    std::vector<std::function<void()>> m_resetHooks;
};

}  // namespace pf
