// The application's home directory and its standard subdirectories.
//
// Layout under the home: "Documents" (the store file lives there), "Library" (the bots
// directory is Library/bots), "Library/Caches" and "Library/Preferences" (user defaults).
// Documents, Library and Library/Caches are created when a sandbox with a home is set up.
//
// The current sandbox belongs to the service context. Hosts set their own home with setHome();
// tests get a fresh temporary one for each test (made at its first use, by the default
// factory). Without either, the home is the application's own: named after the identifier of
// the main bundle, in the platform's data folder ($XDG_DATA_HOME/<identifier>, else
// $HOME/.local/share/<identifier>), so two applications never share a store or a bot
// library. Until the main bundle has a usable identifier, the current sandbox has no home and
// says why (homeError()): its paths lie under /dev/null, where nothing can be made, so nothing
// is read or kept anywhere (no temporary folder stands in), and the entry point refuses every
// call that needs a home. A
// default sandbox follows the main bundle: it is made again when the main bundle's identifier
// has changed since.
//
// Paths are immutable after construction; any thread may read them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Result.hpp"

namespace pf {

inline constexpr const char* kSandboxErrorDomain = "pf.sandbox";

class Sandbox {
public:
    using Path = std::filesystem::path;

    // A sandbox at the default home (see defaultHome()); when there is none, a sandbox without a
    // home, with the reason kept as homeError().
    Sandbox();
    // A sandbox at `home`; an empty path names no folder: the sandbox then has no home and says
    // so in homeError(), like one without a default home.
    explicit Sandbox(Path home);
    virtual ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const Path& home() const { return m_home; }
    Path documents() const { return m_home / "Documents"; }
    Path library() const { return m_home / "Library"; }
    Path caches() const { return m_home / "Library" / "Caches"; }
    Path preferences() const { return m_home / "Library" / "Preferences"; }
    // Why this sandbox has no home; none when it is at the application's own home (or at the
    // one given). Without a home the paths above lie under /dev/null (nothing is made there, at
    // set-up or later: every read finds nothing, every write fails).
    const std::optional<Error>& homeError() const { return m_homeError; }

    static std::shared_ptr<Sandbox> current();
    static void setCurrent(std::shared_ptr<Sandbox> sandbox);
    // Makes a sandbox at `home` the current one.
    static void setHome(Path home);
    // The home of the application whose main bundle has `identifier`: <data folder>/<identifier>.
    // Fails for an empty identifier, one that is not a plain folder name, and when neither
    // XDG_DATA_HOME nor HOME names an absolute folder.
    static Result<Path> homeForIdentifier(std::string_view identifier);
    // homeForIdentifier() of the main bundle's identifier.
    static Result<Path> defaultHome();
    // Makes the sandbox used when none was set (process-wide; an empty function goes back to a
    // sandbox at defaultHome()). The factory runs at the first use in each service context.
    static void setDefaultFactory(std::function<std::shared_ptr<Sandbox>()> factory);

private:
    struct Place {
        Path home;
        std::optional<Error> error;
    };
    static Place defaultPlace();
    // No home, with the reason.
    static Place noHomePlace(Error why);
    // `home`; an empty one is not a home: no home, saying so.
    static Place givenPlace(Path home);
    explicit Sandbox(Place place);

    Path m_home;
    std::optional<Error> m_homeError;
};

}  // namespace pf
