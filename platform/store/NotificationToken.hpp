// Keeps an observation of a store alive.
//
// Destroying the token, assigning another one to it, or calling invalidate() ends the
// observation; the handler is not called afterwards, not even for changes already
// committed. The token holds its store weakly. Move-only; main thread.
#pragma once

#include <cstdint>
#include <memory>

namespace pf {

class Store;

class NotificationToken {
public:
    NotificationToken() = default;
    NotificationToken(std::weak_ptr<Store> store, std::uint64_t observerId)
        : m_store(std::move(store)), m_id(observerId) {}
    NotificationToken(const NotificationToken&) = delete;
    NotificationToken& operator=(const NotificationToken&) = delete;
    NotificationToken(NotificationToken&& other) noexcept
        : m_store(std::move(other.m_store)), m_id(other.m_id) {
        other.m_id = 0;
    }
    NotificationToken& operator=(NotificationToken&& other) noexcept;
    ~NotificationToken() { invalidate(); }

    void invalidate();
    bool isValid() const { return m_id != 0 && !m_store.expired(); }

private:
    std::weak_ptr<Store> m_store;
    std::uint64_t m_id = 0;
};

}  // namespace pf
