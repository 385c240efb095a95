/*
 * Delivers notifications synchronously, on the posting thread, to the handlers registered for
 * their name and sender. The center owns the entries; tokens and owners are tied to them weakly,
 * so an entry ends by its token, by its owner, or when a post finds the owner gone. The mutex
 * guards just the list: post() copies the matching entries and calls them unlocked, and the
 * `active` flag stops a copied entry that was removed in the meantime.
 */
#include "platform/runtime/NotificationCenter.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

// Compares control blocks rather than addresses, so two handles to one owner still match after
// that owner has expired.
bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

bool hasNoOwner(const std::weak_ptr<const void>& owner) {
    return sameOwner(owner, std::weak_ptr<const void>());
}

struct DefaultCenterSlot {
    std::shared_ptr<NotificationCenter> center = std::make_shared<NotificationCenter>();
};

}  // namespace

struct NotificationCenter::Entry : ObservationToken::Registration {
    std::weak_ptr<NotificationCenter> center;
    Owner owner;
    // Recorded separately because an empty weak_ptr also reports expired; without it an observer
    // registered with no owner would look dead.
    bool owned = false;
    std::string name;
    const void* sender = nullptr;
    Handler handler;
    // Atomic because post() reads it without the lock while another thread may be cancelling.
    std::atomic<bool> active{true};

    // Clears the flag first, so a delivery under way on another thread skips this entry from then
    // on, even before it leaves the list.
    void cancel() override {
        active = false;
        if (auto c = center.lock()) {
            c->remove(this);
        }
    }
    bool isActive() const override { return active && !(owned && owner.expired()); }
};

// The pointer refers into `userInfo`, so it is valid only as long as that map entry is.
const std::any* Notification::info(std::string_view key) const {
    auto it = userInfo.find(key);
    return it == userInfo.end() ? nullptr : &it->second;
}

// any_cast matches the exact stored type without converting, so a stored long is missed by the int
// test and needs its own.
CGFloat asCGFloat(const std::any& value) {
    if (auto d = std::any_cast<double>(&value)) {
        return *d;
    }
    if (auto f = std::any_cast<float>(&value)) {
        return *f;
    }
    if (auto i = std::any_cast<int>(&value)) {
        return *i;
    }
    if (auto l = std::any_cast<long>(&value)) {
        return static_cast<CGFloat>(*l);
    }
    if (auto ll = std::any_cast<long long>(&value)) {
        return static_cast<CGFloat>(*ll);
    }
    if (auto u = std::any_cast<unsigned>(&value)) {
        return *u;
    }
    if (auto ul = std::any_cast<unsigned long>(&value)) {
        return static_cast<CGFloat>(*ul);
    }
    if (auto ull = std::any_cast<unsigned long long>(&value)) {
        return static_cast<CGFloat>(*ull);
    }
    return 0;
}

std::optional<std::string> asString(const std::any& value) {
    if (auto s = std::any_cast<std::string>(&value)) {
        return *s;
    }
    if (auto sv = std::any_cast<std::string_view>(&value)) {
        return std::string(*sv);
    }
    if (auto cs = std::any_cast<const char*>(&value)) {
        // A null pointer gives none, since building a std::string from it is undefined.
        return *cs ? std::optional<std::string>(*cs) : std::nullopt;
    }
    return std::nullopt;
}

std::shared_ptr<NotificationCenter> NotificationCenter::defaultCenter() {
    return ServiceContext::current().get<DefaultCenterSlot>()->center;
}

ObservationToken NotificationCenter::addObserver(Owner owner, std::string name, Handler handler) {
    return addObserver(std::move(owner), std::move(name), nullptr, std::move(handler));
}

ObservationToken NotificationCenter::addObserver(Owner owner, std::string name, const void* sender,
                                                 Handler handler) {
    auto entry = std::make_shared<Entry>();
    // Weak, because the center owns the entry and a strong pointer back would keep both alive
    // forever.
    entry->center = weak_from_this();
    // Must come before the move below, which leaves `owner` empty.
    entry->owned = !hasNoOwner(owner);
    entry->owner = std::move(owner);
    entry->name = std::move(name);
    entry->sender = sender;
    entry->handler = std::move(handler);
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(entry);
    }
    return ObservationToken(std::weak_ptr<ObservationToken::Registration>(entry));
}

// The predicate runs under the lock, so it must not call back into the center. The stable
// partition keeps the remaining observers in registration order, which is also delivery order.
template <class Pred>
void NotificationCenter::removeIf(Pred pred) {
    std::vector<std::shared_ptr<Entry>> removed;
    {
        std::lock_guard lock(m_mutex);
        auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                          [&](const std::shared_ptr<Entry>& e) { return !pred(*e); });
        removed.assign(std::make_move_iterator(keep), std::make_move_iterator(m_entries.end()));
        m_entries.erase(keep, m_entries.end());
    }
    for (auto& e : removed) {
        e->active = false;
    }
    // The handlers (and what they capture) are released here, outside the lock.
}

void NotificationCenter::remove(const Entry* entry) {
    removeIf([&](const Entry& e) { return &e == entry; });
}

void NotificationCenter::removeObserver(const Owner& owner) {
    if (hasNoOwner(owner)) {
        return;
    }
    // Also matches an owner that has already expired, so its entries can still be removed by a
    // weak handle.
    removeIf([&](const Entry& e) { return e.owned && sameOwner(e.owner, owner); });
}

void NotificationCenter::removeObserver(const Owner& owner, std::string_view name) {
    if (hasNoOwner(owner)) {
        return;
    }
    removeIf([&](const Entry& e) { return e.owned && e.name == name && sameOwner(e.owner, owner); });
}

// Carries no sender, so it reaches only observers registered without a sender filter.
void NotificationCenter::post(std::string name, std::any object, UserInfo userInfo) {
    post(Notification{std::move(name), std::move(object), nullptr, std::move(userInfo)});
}

// Handlers may add, remove or post, because they run on a copy of the list with the lock released.
// An observer added during delivery does not get this notification.
void NotificationCenter::post(Notification notification) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& e : m_entries) {
            if (e->name == notification.name && (e->sender == nullptr || e->sender == notification.sender)) {
                targets.push_back(e);
            }
        }
    }
    bool sawDeadOwner = false;
    for (const auto& e : targets) {
        if (!e->active) {
            continue;
        }
        // Keeps the owner alive while its handler runs. If this is the last reference, the owner
        // is destroyed here, on the posting thread.
        std::shared_ptr<const void> keepOwner;
        if (e->owned) {
            keepOwner = e->owner.lock();
            if (!keepOwner) {
                sawDeadOwner = true;
                continue;
            }
        }
        // `targets` keeps the entry, and so its handler, alive even if it removes itself.
        e->handler(notification);
    }
    if (sawDeadOwner) {
        // Clears out every entry with a dead owner, whatever its name.
        removeIf([](const Entry& e) { return e.owned && e.owner.expired(); });
    }
}

// Includes entries whose owner has died but which no post has cleared out yet.
std::size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace pf
