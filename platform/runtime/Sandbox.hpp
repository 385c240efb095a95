// The application's home directory and its standard subdirectories.
//
// Layout under the home: "Documents" (the store file lives there), "Library" (the bots
// directory is Library/bots), "Library/Caches" and "Library/Preferences" (user defaults).
// Documents, Library and Library/Caches are created when the sandbox is set up. The current
// sandbox belongs to the service context; its default home is $XDG_DATA_HOME/merrow, else
// $HOME/.local/share/merrow, else merrow in the temporary directory. Hosts set their own
// with setHome(); tests get a fresh temporary one for each test (made at its first use).
//
// Paths are immutable after construction; any thread may read them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

namespace pf {

class Sandbox {
public:
    using Path = std::filesystem::path;

    // A sandbox at the default home.
    Sandbox();
    explicit Sandbox(Path home);
    virtual ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const Path& home() const { return m_home; }
    Path documents() const { return m_home / "Documents"; }
    Path library() const { return m_home / "Library"; }
    Path caches() const { return m_home / "Library" / "Caches"; }
    Path preferences() const { return m_home / "Library" / "Preferences"; }

    static std::shared_ptr<Sandbox> current();
    static void setCurrent(std::shared_ptr<Sandbox> sandbox);
    // Makes a sandbox at `home` the current one.
    static void setHome(Path home);
    static Path defaultHome();
    // Makes the sandbox used when none was set (process-wide; an empty function goes back to a
    // sandbox at defaultHome()). The factory runs at the first use in each service context.
    static void setDefaultFactory(std::function<std::shared_ptr<Sandbox>()> factory);

private:
    Path m_home;
};

}  // namespace pf
