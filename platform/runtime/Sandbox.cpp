/*
 * Chooses the folder that keeps the application's data and hands out the sandbox of the current
 * service context. A Place pairs a home with an optional error; the public constructors obtain one
 * and pass it to the private constructor, which creates the standard folders. current() makes the
 * sandbox when there is none, from the default factory if that yields one, otherwise from the main
 * bundle's identifier. setCurrent() and setHome() put a given one in its place.
 */
#include "platform/runtime/Sandbox.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct SandboxSlot {
    std::mutex mutex;
    // Null until current() or setCurrent() first fills it; the mutex guards both fields.
    std::shared_ptr<Sandbox> sandbox;
    // Set while `sandbox` is the default one, made for the main bundle of this identifier.
    std::optional<std::string> defaultFor;
};

// Guards the factory, which all service contexts share, unlike the slot.
std::mutex g_factoryMutex;
std::function<std::shared_ptr<Sandbox>()> g_defaultFactory;

}  // namespace

Sandbox::Sandbox() : Sandbox(defaultPlace()) {}

Sandbox::Sandbox(Path home) : Sandbox(givenPlace(std::move(home))) {}

Sandbox::Sandbox(Place place) : m_home(std::move(place.home)), m_homeError(std::move(place.error)) {
    if (m_homeError) {
        return;
    }
    for (const Path& dir : {documents(), library(), caches()}) {
        // A folder that cannot be made is only logged: the sandbox is still constructed and
        // m_homeError stays empty.
        if (auto made = FileManager::createDirectories(dir); !made.ok()) {
            Logger::shared().log(LogLevel::Error, "Sandbox set-up failed", made.error());
        }
    }
}

Sandbox::~Sandbox() = default;

Result<Sandbox::Path> Sandbox::homeForIdentifier(std::string_view identifier) {
    if (identifier.empty()) {
        return Error{kSandboxErrorDomain, 1,
                     "The main bundle has no identifier to name the application's data folder: set a main "
                     "bundle with an identifier (pf::Bundle::setMain) or a home (pf::Sandbox::setHome)."};
    }
    if (!FileManager::isPlainFileName(identifier)) {
        return Error{kSandboxErrorDomain, 2,
                     "The main bundle's identifier \"" + std::string(identifier) +
                         "\" cannot name a folder: give the main bundle an identifier without slashes, or "
                         "set a home (pf::Sandbox::setHome)."};
    }
    // A relative or empty value is passed over. For the identifier "notes", XDG_DATA_HOME=/data
    // gives /data/notes; without it, HOME=/home/u gives /home/u/.local/share/notes.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return Path(data) / identifier;
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return Path(home) / ".local" / "share" / identifier;
    }
    return Error{kSandboxErrorDomain, 3,
                 "Neither XDG_DATA_HOME nor HOME names a folder for the application's data: set a home "
                 "(pf::Sandbox::setHome)."};
}

Result<Sandbox::Path> Sandbox::defaultHome() {
    return homeForIdentifier(Bundle::main()->identifier());
}

Sandbox::Place Sandbox::defaultPlace() {
    auto home = defaultHome();
    if (home.ok()) {
        return {home.value(), std::nullopt};
    }
    return noHomePlace(home.error());
}

Sandbox::Place Sandbox::noHomePlace(Error why) {
    // Not a temporary folder: one shared with other users and programs could hold what they
    // made or linked there beforehand. Under a device nothing can be made, by anyone: every
    // read finds nothing and every write fails, whoever forgets to check homeError().
    return {Path("/dev/null/no-home"), std::move(why)};
}

Sandbox::Place Sandbox::givenPlace(Path home) {
    if (home.empty()) {
        return noHomePlace(
            Error{kSandboxErrorDomain, 4,
                  "The home given to pf::Sandbox::setHome() is empty: name the folder that keeps "
                  "the application's data."});
    }
    return {std::move(home), std::nullopt};
}

std::shared_ptr<Sandbox> Sandbox::current() {
    auto slot = ServiceContext::current().get<SandboxSlot>();
    std::lock_guard lock(slot->mutex);
    // Only a default sandbox is tied to the identifier. One from the factory or setCurrent()
    // leaves defaultFor empty and survives a change of main bundle. Callers still holding the old
    // default keep it alive.
    if (slot->sandbox && slot->defaultFor && *slot->defaultFor != Bundle::main()->identifier()) {
        // The default home follows the main bundle set since.
        slot->sandbox.reset();
    }
    if (!slot->sandbox) {
        std::function<std::shared_ptr<Sandbox>()> factory;
        {
            std::lock_guard factoryLock(g_factoryMutex);
            // Copied so that the factory runs without g_factoryMutex. The slot's mutex is still
            // held then, so a factory must not call current() or setCurrent() for the same
            // context.
            factory = g_defaultFactory;
        }
        slot->sandbox = factory ? factory() : nullptr;
        slot->defaultFor.reset();
        // Reached with no factory or with one that returned null; both fall back to the default
        // home.
        if (!slot->sandbox) {
            slot->defaultFor = Bundle::main()->identifier();
            slot->sandbox = std::make_shared<Sandbox>();
        }
    }
    return slot->sandbox;
}

void Sandbox::setCurrent(std::shared_ptr<Sandbox> sandbox) {
    precondition(sandbox != nullptr, "Sandbox::setCurrent needs a sandbox");
    auto slot = ServiceContext::current().get<SandboxSlot>();
    // Outlives the lock below, so that the old sandbox, if this was its last reference, is
    // destroyed with the mutex released.
    std::shared_ptr<Sandbox> replaced;
    std::lock_guard lock(slot->mutex);
    replaced = std::exchange(slot->sandbox, std::move(sandbox));
    slot->defaultFor.reset();
}

// Takes effect when a sandbox is next created; one already in a slot stays. An empty function
// brings back the default home.
void Sandbox::setDefaultFactory(std::function<std::shared_ptr<Sandbox>()> factory) {
    std::lock_guard lock(g_factoryMutex);
    g_defaultFactory = std::move(factory);
}

// An empty path still installs a sandbox, one that carries the error from givenPlace().
void Sandbox::setHome(Path home) {
    setCurrent(std::make_shared<Sandbox>(std::move(home)));
}

}  // namespace pf
