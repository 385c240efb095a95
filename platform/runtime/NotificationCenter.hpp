// Synchronous broadcast of named notifications.
//
// post() calls, on the posting thread and before it returns, every observer registered for
// the name, in registration order. An observer removed during a delivery (by its token, by
// removeObserver, or because its owner died) is not called afterwards, not even later in
// the same delivery; an observer added during a delivery is first called by the next post.
//
// A registration ends when its token is destroyed or invalidated, when removeObserver() is
// called for its owner, or when its owner (held weakly) has died. An observer may filter on
// the sender: it is then called only for notifications posted with that sender.
//
// The default centre belongs to the service context. Registering and posting are
// thread-safe; observers run on the posting thread without the centre's lock held.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Notification.hpp"
#include "platform/runtime/ObservationToken.hpp"

namespace pf {

class NotificationCenter : public std::enable_shared_from_this<NotificationCenter> {
public:
    using Handler = std::function<void(const Notification&)>;
    using Owner = std::weak_ptr<const void>;

    static std::shared_ptr<NotificationCenter> defaultCenter();

    // `owner` may be empty: the registration then lasts as long as the token.
    [[nodiscard]] ObservationToken addObserver(Owner owner, std::string name, Handler handler);
    // Only notifications posted with the sender identified by `sender`.
    [[nodiscard]] ObservationToken addObserver(Owner owner, std::string name, const void* sender,
                                               Handler handler);
    template <class T>
    [[nodiscard]] ObservationToken addObserver(Owner owner, std::string name,
                                               const std::shared_ptr<T>& sender, Handler handler) {
        return addObserver(std::move(owner), std::move(name), senderIdentity(sender.get()),
                           std::move(handler));
    }

    // Removes every registration of `owner` (alive or not).
    void removeObserver(const Owner& owner);
    // Removes the registrations of `owner` for `name`.
    void removeObserver(const Owner& owner, std::string_view name);

    void post(Notification notification);
    void post(std::string name, std::any object = {}, UserInfo userInfo = {});
    // Posts with `sender` as the object, so that sender filters match it.
    template <class T>
    void post(std::string name, const std::shared_ptr<T>& sender, UserInfo userInfo = {}) {
        const void* identity = senderIdentity(sender.get());
        post(Notification{std::move(name), std::any(sender), identity, std::move(userInfo)});
    }

    // Registrations still in place (dead owners included until the next post prunes them).
    std::size_t observerCount() const;

private:
    struct Entry;
    void remove(const Entry* entry);
    template <class Pred>
    void removeIf(Pred pred);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}  // namespace pf
