#include "platform/runtime/Sandbox.hpp"

#include <cstdlib>
#include <mutex>
#include <utility>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct SandboxSlot {
    std::mutex mutex;
    std::shared_ptr<Sandbox> sandbox;
};

std::mutex g_factoryMutex;
std::function<std::shared_ptr<Sandbox>()> g_defaultFactory;

std::shared_ptr<Sandbox> makeDefault() {
    std::function<std::shared_ptr<Sandbox>()> factory;
    {
        std::lock_guard lock(g_factoryMutex);
        factory = g_defaultFactory;
    }
    auto made = factory ? factory() : nullptr;
    return made ? made : std::make_shared<Sandbox>();
}

}  // namespace

Sandbox::Sandbox() : Sandbox(defaultHome()) {}

Sandbox::Sandbox(Path home) : m_home(std::move(home)) {
    precondition(!m_home.empty(), "Sandbox: the home directory must be named");
    for (const Path& dir : {documents(), library(), caches()}) {
        if (auto made = FileManager::createDirectories(dir); !made.ok()) {
            Logger::shared().log(LogLevel::Error, "Sandbox set-up failed", made.error());
        }
    }
}

Sandbox::~Sandbox() = default;

Sandbox::Path Sandbox::defaultHome() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return Path(data) / "merrow";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return Path(home) / ".local" / "share" / "merrow";
    }
    std::error_code ec;
    auto temp = std::filesystem::temp_directory_path(ec);
    return (ec ? Path("/tmp") : temp) / "merrow";
}

std::shared_ptr<Sandbox> Sandbox::current() {
    auto slot = ServiceContext::current().get<SandboxSlot>();
    std::lock_guard lock(slot->mutex);
    if (!slot->sandbox) {
        slot->sandbox = makeDefault();
    }
    return slot->sandbox;
}

void Sandbox::setCurrent(std::shared_ptr<Sandbox> sandbox) {
    precondition(sandbox != nullptr, "Sandbox::setCurrent needs a sandbox");
    auto slot = ServiceContext::current().get<SandboxSlot>();
    std::shared_ptr<Sandbox> replaced;
    std::lock_guard lock(slot->mutex);
    replaced = std::exchange(slot->sandbox, std::move(sandbox));
}

void Sandbox::setDefaultFactory(std::function<std::shared_ptr<Sandbox>()> factory) {
    std::lock_guard lock(g_factoryMutex);
    g_defaultFactory = std::move(factory);
}

void Sandbox::setHome(Path home) {
    setCurrent(std::make_shared<Sandbox>(std::move(home)));
}

}  // namespace pf
