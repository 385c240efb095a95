// Where the framework's resources are (Bundle::resourcesRoot). The build sets the installed
// resources' place relative to the installed library and program folders; the programs of the
// build tree define the source tree's place themselves.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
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
    if (auto own = ownFile()) {
        places.push_back((own->parent_path() / MERROW_RESOURCES_FROM_LIBDIR).lexically_normal());
        places.push_back((own->parent_path() / MERROW_RESOURCES_FROM_BINDIR).lexically_normal());
    }
    if (merrow_package_resources_dir != nullptr && merrow_package_resources_dir[0] != '\0') {
        places.emplace_back(merrow_package_resources_dir);
    }
    if (merrow_build_resources_dir != nullptr && merrow_build_resources_dir[0] != '\0') {
        places.emplace_back(merrow_build_resources_dir);
    }
    return places;
}

Bundle::Path Bundle::resourcesRoot() {
    const auto places = resourcesCandidates();
    for (const auto& place : places) {
        if (isDirectory(place)) {
            return place;
        }
    }
    if (!g_reportedMissing.exchange(true)) {
        std::string looked;
        for (const auto& place : places) {
            looked += (looked.empty() ? "" : ", ") + place.string();
        }
        Logger::shared().logUngated(LogEntry{LogLevel::Error,
                                             "The framework's resources were not found; looked in: " +
                                                 looked + ". Set MERROW_RESOURCES_DIR to their folder.",
                                             std::nullopt,
                                             {},
                                             std::source_location::current()});
    }
    return places.empty() ? Path() : places.front();
}

}  // namespace pf
