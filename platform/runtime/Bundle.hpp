// A named bundle of resources: localisation tables, resource files, images, and the
// factories registered for it (nibs, storyboards).
//
// A bundle is a directory or lives in memory. In a directory bundle, the table <Table> in
// language <lang> is the JSON object (key → text) in "strings/<Table>.<lang>.json", and
// resource files are found by name anywhere below the directory (four folders deep). The
// folders are listed at the first look-up of a resource file, and every name, present or
// missing, is then looked up in that list; they are listed again only once one of them has
// changed (an entry added, removed or renamed in it). An in-memory bundle gets
// the same things from addStrings() and addResourceFile(); a directory bundle may take them
// too, and what is added wins over the files.
//
// The bundles of a process are the host's main bundle and the libraries' bundles, looked up
// by name; they belong to the service context. Bundles are filled at set-up and then only
// read; reading is thread-safe.
#pragma once

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace pf {

inline constexpr const char* kBundleErrorDomain = "pf.bundle";

class Bundle : public std::enable_shared_from_this<Bundle> {
public:
    using Path = std::filesystem::path;
    using Strings = std::map<std::string, std::string, std::less<>>;
    // Builds the image named `name` of a bundle, or nothing; installed by the image layer.
    using ImageLoader = std::function<std::any(const Bundle& bundle, std::string_view name)>;

    static constexpr const char* kDefaultTable = "Localizable";

    static std::shared_ptr<Bundle> fromDirectory(std::string name, std::string identifier, Path directory);
    static std::shared_ptr<Bundle> inMemory(std::string name, std::string identifier);

    const std::string& name() const { return m_name; }
    const std::string& identifier() const { return m_identifier; }
    const std::optional<Path>& directory() const { return m_directory; }

    // The text of `key` in `table` (empty: the default table) in the first preferred
    // language that has the table. A missing key gives `value` when it is not empty, else
    // the key itself.
    std::string localizedString(std::string_view key, std::string_view value = {},
                                std::string_view table = {}) const;
    // The file of the resource `name`.`ext` (or `name` alone when `ext` is empty); none when
    // absent or when the name is not a plain file name.
    std::optional<Path> url(std::string_view name, std::string_view ext) const;
    // True when the bundle holds `name` of `kind` ("nib", "storyboardc", …): a factory
    // registered for it, or a resource file `name`.`kind`.
    bool has(std::string_view name, std::string_view kind) const;
    // The image named `name`: a registered image first, else the image loader; an empty
    // std::any when there is none.
    std::any image(std::string_view name) const;

    void addStrings(std::string table, std::string language, Strings strings);
    void addResourceFile(std::string name, std::string ext, Path file);

    // --- the process's bundles ---
    // The host's bundle; until the host sets one, an empty in-memory bundle without identifier.
    static std::shared_ptr<Bundle> main();
    static void setMain(std::shared_ptr<Bundle> bundle);
    // True once the host has set its main bundle.
    static bool hasMain();
    // A registered bundle (the main bundle included) by name.
    static std::shared_ptr<Bundle> named(std::string_view name);
    static void registerBundle(std::shared_ptr<Bundle> bundle);

    // The folder of the framework's resources (its bundles and the sample bots), found without
    // the current directory: the folder the host set with setResourcesRoot(); else
    // $MERROW_RESOURCES_DIR when set; else, for an installed framework, the installed
    // resources relative to the library's own file (or to the program's, for a statically
    // linked program installed beside them), then the place the host's build found them
    // (find_package(Merrow) tells it to a statically linked host); else, for the programs of
    // the framework's build tree, the source tree's resources. When none of them exists, the
    // error of resourcesError() is logged (once per process) and the first place is returned.
    static Path resourcesRoot();
    // Sets the folder of the framework's resources for the process (an empty path: found as
    // above again). A host that links the static libraries without CMake gives the installed
    // folder here (pkg-config --variable=resourcesdir merrow). Call it at start-up, before
    // anything reads a bundle.
    static void setResourcesRoot(Path folder);
    // The places resourcesRoot() looks at, in order, each once.
    static std::vector<Path> resourcesCandidates();
    // Why the framework's resources cannot be used: none of the places resourcesRoot() looks
    // at is a folder, or the folder found holds no folder `bundleName` (when one is given).
    // The error lists each place looked at once and names the two ways a host gives the
    // folder: setResourcesRoot() and $MERROW_RESOURCES_DIR. None when the resources are there.
    static std::optional<Error> resourcesError(std::string_view bundleName = {});

    static void setImageLoader(ImageLoader loader);

    // The files below a directory bundle's folder by name, with the folders listed and the time
    // each last changed.
    struct FilesBelow {
        std::map<std::string, Path, std::less<>> files;
        std::vector<std::pair<Path, std::filesystem::file_time_type>> folders;
    };

private:
    Bundle(std::string name, std::string identifier, std::optional<Path> directory);
    const Strings* table(const std::string& table, const std::string& language) const;
    const Strings* chooseTable(const std::string& table) const;

    std::string m_name;
    std::string m_identifier;
    std::optional<Path> m_directory;

    mutable std::mutex m_mutex;
    // (table, language) → contents; none when the bundle has no such table.
    mutable std::map<std::pair<std::string, std::string>, std::optional<Strings>> m_tables;
    std::map<std::string, Path, std::less<>> m_files;
    // The files below a directory bundle's folder by name, listed at the first look-up that
    // reaches the folder and again once a folder listed has changed.
    mutable std::optional<FilesBelow> m_filesBelow;
};

}  // namespace pf
