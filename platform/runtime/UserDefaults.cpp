/*
 * Keeps each defaults domain in memory and saves it as one JSON document through a backend. A
 * domain is loaded when its object is made; changes go to the entries in memory, and the whole
 * domain is written after a delay, on synchronize() or on destruction. The service context holds
 * one slot with the backend and the opened domains, so callers of the same domain share one
 * object. Where both locks are held, the slot's mutex is taken before the domain's.
 */
#include "platform/runtime/UserDefaults.hpp"

#include <array>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"

namespace pf {

namespace {

constexpr const char* kGlobalDomain = "NSGlobalDomain";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const UserDefaults::Bytes& bytes) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    // One byte is left over: 0x4D gives the indexes 19 and 16, written as "TQ==".
    if (i + 1 == bytes.size()) {
        const std::uint32_t n = bytes[i] << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// Strict decoding of what base64Encode writes; none for anything else.
std::optional<UserDefaults::Bytes> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::array<int, 256> index;
    index.fill(-1);
    for (int i = 0; i < 64; ++i) {
        index[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    UserDefaults::Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding counts only in the last two places of the whole text, and nothing but
            // padding may follow it: "TQ=A" is refused.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
            } else if (padding > 0 || (v[k] = index[static_cast<unsigned char>(c)]) < 0) {
                return std::nullopt;
            }
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        // Padding tells how many bytes the group really holds: "TQ==" gives n = 0x4D0000 with
        // padding 2, so only 0x4D is kept.
        if (padding < 2) {
            out.push_back(static_cast<std::uint8_t>(n >> 8));
        }
        if (padding < 1) {
            out.push_back(static_cast<std::uint8_t>(n));
        }
    }
    return out;
}

// True when the key and the value (null for data) can be written as JSON, as the domain's file
// holds them; otherwise says on one error line which key's value is not stored and why.
bool writable(std::string_view key, const Value& value) {
    // The pair is wrapped in an object so that the key is checked along with the value.
    auto written = writeJson(Value(Object{{std::string(key), value}}));
    if (!written.ok()) {
        trace("UserDefaults: the value for " + quotedExcerpt(key) +
                  " is not stored: " + written.error().localizedDescription,
              LogLevel::Error);
    }
    return written.ok();
}

// Owns the opened domains: each stays loaded, even when no caller holds it, until the backend is
// replaced or the context is reset.
struct DefaultsSlot {
    std::recursive_mutex mutex;
    std::shared_ptr<UserDefaultsBackend> backend;
    std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> opened;

    // Resetting the service context writes what is not saved yet.
    ~DefaultsSlot() {
        for (auto& [name, defaults] : opened) {
            (void)defaults->synchronize();
        }
    }
};

std::shared_ptr<DefaultsSlot> defaultsSlot() {
    return ServiceContext::current().get<DefaultsSlot>();
}

// Call with the slot's mutex held. The folder is fixed at the first use: a sandbox made current
// later does not move a backend that already exists.
std::shared_ptr<UserDefaultsBackend> backendOf(DefaultsSlot& slot) {
    if (!slot.backend) {
        slot.backend = std::make_shared<FileDefaultsBackend>(Sandbox::current()->preferences());
    }
    return slot.backend;
}

}  // namespace

UserDefaults::UserDefaults(std::string domain, std::shared_ptr<UserDefaultsBackend> backend)
    : m_domain(std::move(domain)), m_backend(std::move(backend)) {
    // Loading fills the entries directly, not through changed(), so a domain just read does not
    // count as unsaved.
    load();
}

UserDefaults::~UserDefaults() {
    // The posted write holds only a weak reference and could no longer reach this object, so what
    // is unsaved is written here.
    m_scheduledWrite.cancel();
    if (m_unsaved) {
        store();
    }
}

// Worked out anew at each call, so standard() opens another domain once the main bundle's
// identifier or name has changed.
std::string UserDefaults::standardDomainName() {
    auto main = Bundle::main();
    return main->identifier().empty() ? main->name() : main->identifier();
}

std::shared_ptr<UserDefaults> UserDefaults::open(const std::string& domain) {
    auto slot = defaultsSlot();
    // Held while the domain loads, so two threads cannot make two objects for one domain; each
    // would write the whole domain and undo the other's changes.
    std::lock_guard lock(slot->mutex);
    if (auto it = slot->opened.find(domain); it != slot->opened.end()) {
        return it->second;
    }
    std::shared_ptr<UserDefaults> made(new UserDefaults(domain, backendOf(*slot)));
    slot->opened.emplace(domain, made);
    return made;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    return open(standardDomainName());
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view name) {
    const std::string domain(name);
    // The application's own domain is reached through standard(), not as a suite.
    if (!FileManager::isPlainFileName(domain) || domain == kGlobalDomain || domain == standardDomainName()) {
        return nullptr;
    }
    auto defaults = open(domain);
    std::lock_guard lock(defaults->m_mutex);
    // A domain that failed to load stays among the opened ones, so asking again gives null without
    // another attempt.
    return defaults->m_available ? defaults : nullptr;
}

void UserDefaults::setBackend(std::shared_ptr<UserDefaultsBackend> backend) {
    precondition(backend != nullptr, "UserDefaults::setBackend needs a backend");
    auto slot = defaultsSlot();
    // Declared before the lock, so it is destroyed after the unlock: domains whose last reference
    // it holds go away outside the slot's mutex.
    std::map<std::string, std::shared_ptr<UserDefaults>, std::less<>> forgotten;
    std::lock_guard lock(slot->mutex);
    // Written before the swap, so that a domain opened again reads what was set in it.
    for (auto& [name, defaults] : slot->opened) {
        (void)defaults->synchronize();
    }
    slot->backend = std::move(backend);
    // Whoever still holds an old object goes on with the old backend; the next open() makes a new
    // object that reads from the new one.
    forgotten.swap(slot->opened);
}

std::shared_ptr<UserDefaultsBackend> UserDefaults::backend() {
    auto slot = defaultsSlot();
    std::lock_guard lock(slot->mutex);
    return backendOf(*slot);
}

// A backend error marks the domain unavailable; a domain with nothing stored, or with a document
// that does not parse to an object, starts empty and stays available.
void UserDefaults::load() {
    auto loaded = m_backend->load(m_domain);
    if (!loaded.ok()) {
        m_available = false;
        Logger::shared().log(LogLevel::Warning, "Cannot open defaults domain " + m_domain, loaded.error());
        return;
    }
    if (!loaded.value()) {
        return;
    }
    auto document = parseJson(*loaded.value());
    if (!document.ok() || !document.value().isObject()) {
        Logger::shared().log(LogLevel::Warning, "Unreadable defaults domain " + m_domain + "; starting empty",
                             document.ok() ? std::nullopt : std::optional<Error>(document.error()));
        return;
    }
    if (const Value* values = document.value().find("values"); values && values->isObject()) {
        for (const auto& [key, value] : *values->asObject()) {
            if (!value.isNull()) {
                m_entries[key] = value;
            }
        }
    }
    if (const Value* data = document.value().find("data"); data && data->isObject()) {
        for (const auto& [key, value] : *data->asObject()) {
            const std::string* text = value.stringPtr();
            // An entry that is not a string of valid base64 is left out, and the others still
            // load. A key found in both sections ends up as data, since this section is read last.
            if (auto bytes = text ? base64Decode(*text) : std::nullopt) {
                m_entries[key] = std::move(*bytes);
            }
        }
    }
}

// Call with m_mutex held. The first change starts the delay and later ones join the same write, so
// a steady stream of changes cannot put it off.
void UserDefaults::changed() {
    m_unsaved = true;
    if (m_scheduledWrite.isPending()) {
        return;
    }
    m_scheduledWrite = postAfter(kWriteDelay, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            std::lock_guard lock(self->m_mutex);
            // synchronize() may have saved in the meantime; it does not cancel the posted write.
            if (self->m_unsaved) {
                self->store();
            }
        }
    });
}

// Writes the whole domain, not just what changed. A value 3 for "volume" and the single byte 0x4D
// for "icon" become {"data":{"icon":"TQ=="},"values":{"volume":3}}.
void UserDefaults::store() {
    Object values;
    Object data;
    for (const auto& [key, entry] : m_entries) {
        if (const Value* value = std::get_if<Value>(&entry)) {
            values[key] = *value;
        } else {
            data[key] = base64Encode(std::get<Bytes>(entry));
        }
    }
    Object document{{"data", Value(std::move(data))}, {"values", Value(std::move(values))}};
    auto text = writeJson(Value(std::move(document)));
    if (!text.ok()) {
        // Every key and value was checked when it was set.
        fatal("UserDefaults: cannot write domain " + m_domain + ": " + text.error().localizedDescription);
    }
    auto saved = m_backend->save(m_domain, text.value());
    // After a failed save the domain stays unsaved; nothing retries by itself, but the next
    // change, synchronize() or the destructor does.
    m_unsaved = !saved.ok();
    if (!saved.ok()) {
        Logger::shared().log(LogLevel::Error, "Cannot save defaults domain " + m_domain, saved.error());
    }
}

std::optional<Value> UserDefaults::value(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    if (const Value* value = std::get_if<Value>(&it->second)) {
        return *value;
    }
    // A key that holds data reads as absent here, as a key that holds a value does in data();
    // neither is converted.
    return std::nullopt;
}

void UserDefaults::set(std::string_view key, Value value) {
    if (value.isNull()) {
        remove(key);
        return;
    }
    // Checked before anything is touched, so a refused value leaves the key's earlier entry in
    // place.
    if (!writable(key, value)) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // A key has one entry of either kind, so setting a value replaces data stored under it, and
    // the reverse.
    m_entries.insert_or_assign(std::string(key), Entry(std::move(value)));
    changed();
}

std::optional<UserDefaults::Bytes> UserDefaults::data(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return std::nullopt;
    }
    if (const Bytes* bytes = std::get_if<Bytes>(&it->second)) {
        return *bytes;
    }
    return std::nullopt;
}

void UserDefaults::setData(std::string_view key, Bytes bytes) {
    // Only the key can fail: the bytes are stored as base64 text, which JSON can hold, so a null
    // stands in for them.
    if (!writable(key, Value())) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_entries.insert_or_assign(std::string(key), Entry(std::move(bytes)));
    changed();
}

void UserDefaults::remove(std::string_view key) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(key);
    // Removing an absent key schedules no write.
    if (it == m_entries.end()) {
        return;
    }
    m_entries.erase(it);
    changed();
}

// The values must have passed writable() already, because store() ends the program on one that
// cannot be written.
void UserDefaults::replaceAll(const Object& values) {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
    for (const auto& [key, value] : values) {
        if (!value.isNull()) {
            m_entries.emplace(key, Entry(value));
        }
    }
    changed();
}

void UserDefaults::setPersistentDomain(const Object& values, std::string_view domainName) {
    // All pairs are checked before the first change, so one that cannot be written leaves the
    // domain as it was.
    for (const auto& [key, value] : values) {
        if (!writable(key, value)) {
            return;
        }
    }
    // The object's own domain is changed directly, which also works after setBackend() has dropped
    // this object from the opened ones.
    if (domainName == m_domain) {
        replaceAll(values);
        return;
    }
    if (!FileManager::isPlainFileName(domainName)) {
        return;
    }
    // Going through open() changes the shared object, so its other holders see the new values at
    // once.
    open(std::string(domainName))->replaceAll(values);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(m_mutex);
    if (m_unsaved) {
        store();
    }
    // True when nothing is left to save, also when there was nothing to write; false when the save
    // just failed.
    return !m_unsaved;
}

}  // namespace pf
