// Persistent key-value settings, one domain per application or suite.
//
// standard() is the application's domain, named after the main bundle's identifier (its
// name when it has none). suite(name) is a named shared domain; it gives nullptr when the
// suite cannot be opened: a name that is not a plain file name, the application's own
// domain, "NSGlobalDomain", or a domain the backend cannot open. Callers then read nothing
// and drop their writes.
//
// Values are pf::Value (JSON kinds; setting null removes the key) plus a distinct data kind:
// data(key) gives the bytes stored with setData() and nothing for any other kind, and
// value(key) gives nothing for data. A key or value that cannot be written as JSON (a host
// object, NaN, an infinity, invalid UTF-8) is not stored: set() and setData() keep what the key
// held, and setPersistentDomain() leaves the domain as it was, each with one error line naming
// the key.
//
// A change updates the domain in memory at once and marks it unsaved; the whole domain is
// then written to the backend by one write on the main loop kWriteDelay seconds later, so that
// a burst of changes costs one write (for files: "<domain>.json" in
// <home>/Library/Preferences, replaced atomically). synchronize() writes an unsaved domain at
// once, and so do replacing the backend (setBackend), resetting the service context and
// destroying the object, so an orderly shutdown loses nothing. A write that fails leaves the
// domain unsaved: the next change or synchronize() tries again. The file holds
// {"data": {key: base64}, "values": {key: value}}.
//
// The objects and the backend belong to the service context; calls are locked, so any
// thread may use them (the delayed write is posted to the main loop, which any thread may do).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/UserDefaultsBackend.hpp"
#include "platform/runtime/Value.hpp"

namespace pf {

class UserDefaults : public std::enable_shared_from_this<UserDefaults> {
public:
    using Bytes = std::vector<std::uint8_t>;

    // Seconds between the first unsaved change of a domain and its write to the backend.
    static constexpr double kWriteDelay = 1.0;

    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static std::shared_ptr<UserDefaults> standard();
    static std::shared_ptr<UserDefaults> suite(std::string_view name);

    // Writes every opened domain's unsaved changes to the backend it was read from, then
    // replaces the backend of the current service context and forgets the opened domains, so
    // that the next standard() or suite() reads from the new backend.
    static void setBackend(std::shared_ptr<UserDefaultsBackend> backend);
    static std::shared_ptr<UserDefaultsBackend> backend();

    const std::string& domain() const { return m_domain; }

    std::optional<Value> value(std::string_view key) const;
    void set(std::string_view key, Value value);
    std::optional<Bytes> data(std::string_view key) const;
    void setData(std::string_view key, Bytes bytes);
    void remove(std::string_view key);

    // Replaces the whole domain `domainName` (this one or another) by `values`.
    void setPersistentDomain(const Object& values, std::string_view domainName);
    // Writes the domain at once if a change is not stored yet; false when that write fails.
    bool synchronize();

private:
    using Entry = std::variant<Value, Bytes>;
    UserDefaults(std::string domain, std::shared_ptr<UserDefaultsBackend> backend);
    // The opened object of `domain`, opening it on first use.
    static std::shared_ptr<UserDefaults> open(const std::string& domain);
    static std::string standardDomainName();
    void load();
    void replaceAll(const Object& values);
    // Marks the domain unsaved and makes sure a delayed write is queued on the main loop;
    // called with m_mutex held.
    void changed();
    // Writes the entries to the backend; called with m_mutex held.
    void store();

    std::string m_domain;
    std::shared_ptr<UserDefaultsBackend> m_backend;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry, std::less<>> m_entries;
    bool m_unsaved = false;
    bool m_available = true;
    // The queued delayed write, if any.
    Cancellable m_scheduledWrite;
};

}  // namespace pf
