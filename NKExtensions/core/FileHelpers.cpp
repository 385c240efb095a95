/*
 * Answers questions about files behind URLs and handles a few application-wide directories and
 * defaults. The queries build on each other: each one that touches the disk first passes through
 * fileExist, directly or by way of isDirectory, and gives its neutral answer when that fails. This
 * check also ensures that the URL has a path, which is why the later calls dereference pathOf
 * without testing it. The state of the disk is read anew on each call and nothing is cached.
 */
#include "NKExtensions/core/FileHelpers.hpp"

#include <cmath>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/values/TextNumbers.hpp"

namespace nk {

namespace {

// The path the URL stands for; none when it has none.
std::optional<std::filesystem::path> pathOf(const pf::Url& url) {
    std::string path = url.path();
    if (path.empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(path);
}

}  // namespace

pf::Result<pf::Url> fileNSURL(const pf::Url& url) {
    return pf::Url::fileURL(url.path());
}

bool fileExist(const pf::Url& url) {
    auto path = pathOf(url);
    return path && pf::FileManager::exists(*path);
}

bool isDirectory(const pf::Url& url) {
    if (!fileExist(url)) {
        return false;
    }
    return pf::FileManager::isDirectory(*pathOf(url));
}

std::int64_t filesCount(const pf::Url& url) {
    if (!isDirectory(url)) {
        return 0;
    }
    return pf::FileManager::count(*pathOf(url));
}

std::vector<pf::Url> contentOfDirectory(const pf::Url& url) {
    std::vector<pf::Url> entries;
    if (!fileExist(url)) {
        return entries;
    }
    for (const auto& entry : pf::FileManager::list(*pathOf(url), true)) {
        // An entry whose URL cannot be made is left out and the listing goes on.
        if (auto entryUrl = pf::Url::fileURL(entry.string())) {
            entries.push_back(*entryUrl);
        }
    }
    return entries;
}

std::int64_t sizeInBytes(const pf::Url& url) {
    if (!fileExist(url)) {
        return 0;
    }
    return pf::FileManager::size(*pathOf(url));
}

std::string readableSize(const pf::Url& url) {
    return formatSize(sizeInBytes(url));
}

std::string formatSize(std::int64_t bytes) {
    double size = static_cast<double>(bytes);
    // The limit is 1023, not 1024, so 1023 bytes already become "0.9990234375 KB".
    if (size < 1023.0) {
        return std::to_string(bytes) + " " + NKExtensionsLocalizedString("bytes");
    }
    for (const char* unit : {"KB", "MB"}) {
        // Divides before testing, so the size always matches the unit of this round: 1500 gives
        // 1.46484375 and stops at KB, while 1047552 gives 1023, which is not below the limit, and
        // goes on to 0.9990234375 MB.
        size /= 1024.0;
        if (size < 1023.0) {
            return pf::text::shortestDouble(size) + " " + NKExtensionsLocalizedString(unit);
        }
    }
    size /= 1024.0;
    return pf::text::shortestDouble(size) + " " + NKExtensionsLocalizedString("GB");
}

pf::Result<pf::Url> documentsDirectory() {
    return pf::Url::fileURL(pf::Sandbox::current()->documents().string());
}

pf::Result<pf::Url> cachesDirectory() {
    return pf::Url::fileURL(pf::Sandbox::current()->caches().string());
}

void resetAll(pf::UserDefaults& defaults) {
    const std::string identifier = pf::Bundle::main()->identifier();
    // The identifier names the domain to be emptied, so without one the function stops before
    // touching the defaults.
    if (identifier.empty()) {
        pf::trace(
            "resetAll: the main bundle has no bundle identifier, so no domain is named; nothing is reset",
            pf::LogLevel::Error);
        return;
    }
    // Replaces the whole domain with an empty object instead of removing keys one by one.
    defaults.setPersistentDomain(pf::Object{}, identifier);
    (void)defaults.synchronize();
}

void saveData(pf::UserDefaults& defaults, pf::Value data, std::string_view key) {
    // Set comes before synchronize so that the write includes the new value; the outcome of the
    // write is discarded.
    defaults.set(key, std::move(data));
    (void)defaults.synchronize();
}

}  // namespace nk
