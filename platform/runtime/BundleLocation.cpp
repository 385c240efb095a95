// Where the framework's resources are (Bundle::resourcesRoot). The build sets the installed
// resources' place relative to the installed library and program folders; the programs of the
// build tree define the source tree's place themselves.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Logger.hpp"

// Defined by the source that find_package(Merrow) adds to a host's build: the installed
// resources' place as the host's build found it. Absent from every other program.
extern "C" __attribute__((weak)) const char merrow_package_resources_dir[];
// Defined by the programs of the framework's build tree (tests, example hosts, benchmarks):
// the source tree's resources. Absent from every installed file.
extern "C" __attribute__((weak)) const char merrow_build_resources_dir[];

namespace pf {

namespace {

namespace fs = std::filesystem;

// The file this code was loaded from: the shared library, or the program (or host library)
// that linked the static one.
std::optional<fs::path> ownFile() {
    Dl_info info{};
    std::error_code ec;
    if (dladdr(reinterpret_cast<void*>(&ownFile), &info) != 0 && info.dli_fname != nullptr &&
        fs::path(info.dli_fname).is_absolute()) {
        return fs::canonical(info.dli_fname, ec);
    }
    // The main program may be reported by the name it was started with.
    auto program = fs::canonical("/proc/self/exe", ec);
    return ec ? std::nullopt : std::optional<fs::path>(program);
}

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::atomic<bool> g_reportedMissing{false};

std::mutex g_rootMutex;
fs::path g_root;

}  // namespace

void Bundle::setResourcesRoot(Path folder) {
    std::lock_guard lock(g_rootMutex);
    g_root = std::move(folder);
}

std::vector<Bundle::Path> Bundle::resourcesCandidates() {
    {
        std::lock_guard lock(g_rootMutex);
        if (!g_root.empty()) {
            return {g_root};
        }
    }
    if (const char* dir = std::getenv("MERROW_RESOURCES_DIR"); dir && *dir) {
        return {Path(dir)};
    }
    std::vector<Path> places;
    // The library and program folders usually lie side by side, so both lead to one place.
    auto add = [&places](Path place) {
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(std::move(place));
        }
    };
    if (auto own = ownFile()) {
        add((own->parent_path() / MERROW_RESOURCES_FROM_LIBDIR).lexically_normal());
        add((own->parent_path() / MERROW_RESOURCES_FROM_BINDIR).lexically_normal());
    }
    if (merrow_package_resources_dir != nullptr && merrow_package_resources_dir[0] != '\0') {
        add(Path(merrow_package_resources_dir));
    }
    if (merrow_build_resources_dir != nullptr && merrow_build_resources_dir[0] != '\0') {
        add(Path(merrow_build_resources_dir));
    }
    return places;
}

std::optional<Error> Bundle::resourcesError(std::string_view bundleName) {
    const auto places = resourcesCandidates();
    // resourcesRoot() takes the first folder among the places; those up to it were looked in.
    const auto root = std::find_if(places.begin(), places.end(), isDirectory);
    const auto lookedEnd = root == places.end() ? root : std::next(root);
    std::string looked;
    for (auto place = places.begin(); place != lookedEnd; ++place) {
        looked += (looked.empty() ? "" : ", ") + place->string();
    }
    std::string problem;
    if (root == places.end()) {
        problem = places.empty() ? "no place to look in is known" : "looked in: " + looked;
    } else if (!bundleName.empty() && !isDirectory(*root / bundleName)) {
        problem = "looked in: " + looked + " (a folder without \"" + std::string(bundleName) + "\")";
    } else {
        return std::nullopt;
    }
    return Error{kBundleErrorDomain, 1,
                 "The framework's resources were not found; " + problem +
                     ". Give their folder with pf::Bundle::setResourcesRoot() at start-up (pkg-config "
                     "--variable=resourcesdir merrow names the installed one), or set MERROW_RESOURCES_DIR."};
}

Bundle::Path Bundle::resourcesRoot() {
    const auto places = resourcesCandidates();
    for (const auto& place : places) {
        if (isDirectory(place)) {
            return place;
        }
    }
    if (!g_reportedMissing.exchange(true)) {
        if (auto missing = resourcesError()) {
            Logger::shared().logUngated(LogEntry{LogLevel::Error,
                                                 missing->localizedDescription,
                                                 std::nullopt,
                                                 {},
                                                 std::source_location::current()});
        }
    }
    return places.empty() ? Path() : places.front();
}

}  // namespace pf
