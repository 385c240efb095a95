// Files and directory trees behind file URLs, the application's standard directories, and two
// user-defaults operations.
//
// A file URL stands for its path (a URL without a path names no file). Queries never fail: a
// missing or unreadable item gives false, 0 or an empty list. Listings are one level deep and
// skip hidden entries; the recursive counts and sizes skip hidden entries and everything below
// them and do not follow symbolic links (a link to a directory is not a directory here).
// Synchronous, on the calling thread; stateless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Result.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/runtime/Value.hpp"
#include "platform/values/Url.hpp"

namespace nk {

// URL.fileNSURL(): a file URL made from the receiver's path; fails for a relative path while
// the current folder cannot be read (pf::Url::fileURL()).
pf::Result<pf::Url> fileNSURL(const pf::Url& url);

bool fileExist(const pf::Url& url);
bool isDirectory(const pf::Url& url);
// The number of entries at any depth below the directory (the directory itself not counted).
std::int64_t filesCount(const pf::Url& url);
// The entries directly in the directory, as file URLs, sorted by name (none for a relative
// directory while the current folder cannot be read).
std::vector<pf::Url> contentOfDirectory(const pf::Url& url);
// The size of a file, or the summed size of the files of a directory tree.
std::int64_t sizeInBytes(const pf::Url& url);
// formatSize(sizeInBytes(url)).
std::string readableSize(const pf::Url& url);

// "<count> bytes" below 1023 bytes; otherwise the size divided by 1024 (once, twice or three
// times, stopping at the first value below 1023, GB being the largest unit) written as the
// shortest decimal that reads back ("1.0", "1.46484375"), a blank, and the unit "KB", "MB" or
// "GB". Unit words come from NKExtensionsLocalizedString.
std::string formatSize(std::int64_t bytes);

// The sandbox's Documents and Caches directories as file URLs. They fail for a sandbox whose
// home is a relative path while the current folder cannot be read, for instance once it has
// been removed.
pf::Result<pf::Url> documentsDirectory();
pf::Result<pf::Url> cachesDirectory();

// Empties the application's defaults domain (named by the main bundle's identifier) and
// writes it out. With a main bundle without an identifier it empties nothing and says so on
// one error line.
void resetAll(pf::UserDefaults& defaults);
// Stores the value under the key and writes the store out. A key or value that cannot be
// written as JSON is not stored (see pf::UserDefaults).
void saveData(pf::UserDefaults& defaults, pf::Value data, std::string_view key);

}  // namespace nk
