/*
 * Gives the installation's identifier from a provider if one is set, else from a file in the
 * current sandbox, made on first need. The provider, the cached id and the home it belongs to
 * share one slot per service context, under its mutex.
 */
#include "platform/runtime/Environment.hpp"

#include <uuid/uuid.h>

#include <mutex>

#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct InstallationSlot {
    std::mutex mutex;
    Environment::IdProvider provider;
    std::optional<std::string> cached;
    std::filesystem::path cachedHome;
};

std::optional<std::string> canonicalUuid(const std::string& text) {
    uuid_t id;
    // The length check also refuses text with an embedded NUL after a valid UUID, which uuid_parse
    // would not see. The output buffers hold 36 characters and the terminator.
    if (text.size() != 36 || uuid_parse(text.c_str(), id) != 0) {
        return std::nullopt;
    }
    char out[37];
    uuid_unparse_upper(id, out);
    return std::string(out);
}

std::optional<std::string> idFromSandbox(const Sandbox& sandbox) {
    const auto file = sandbox.library() / "installation-id";
    if (auto text = FileManager::read(file); text.ok()) {
        std::string content = text.value();
        while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
            content.pop_back();
        }
        if (auto id = canonicalUuid(content)) {
            return id;
        }
    }
    // Reached when the file cannot be read or holds no UUID; the new id then replaces its content.
    uuid_t id;
    uuid_generate_random(id);
    char out[37];
    uuid_unparse_upper(id, out);
    const std::string made(out);
    if (auto created = FileManager::createDirectories(file.parent_path()); !created.ok()) {
        Logger::shared().log(LogLevel::Error, "Cannot keep the installation id", created.error());
        // An id that could not be stored is not handed out, as the next run would make a different
        // one.
        return std::nullopt;
    }
    if (auto written = FileManager::writeAtomic(file, made + "\n"); !written.ok()) {
        Logger::shared().log(LogLevel::Error, "Cannot keep the installation id", written.error());
        return std::nullopt;
    }
    return made;
}

}  // namespace

std::optional<std::string> Environment::installationId() {
    auto slot = ServiceContext::current().get<InstallationSlot>();
    std::lock_guard lock(slot->mutex);
    if (slot->provider) {
        // Called with the mutex held, so a provider must not call back into Environment.
        return slot->provider();
    }
    auto sandbox = Sandbox::current();
    // Another sandbox home means another id. A failed attempt leaves the cache empty, so the next
    // call tries again.
    if (!slot->cached || slot->cachedHome != sandbox->home()) {
        slot->cached = idFromSandbox(*sandbox);
        slot->cachedHome = sandbox->home();
    }
    return slot->cached;
}

void Environment::setInstallationIdProvider(IdProvider provider) {
    auto slot = ServiceContext::current().get<InstallationSlot>();
    std::lock_guard lock(slot->mutex);
    slot->provider = std::move(provider);
    slot->cached.reset();
}

}  // namespace pf
