// File-system queries and changes over std::filesystem, with the platform's semantics.
//
// Queries never fail: a missing or unreadable item gives false, 0 or an empty list.
// - exists() follows symbolic links; isDirectory() does not (a link to a directory is not a
//   directory);
// - list() is shallow and sorted by name, optionally without hidden entries (names starting
//   with '.');
// - count() and size() walk a directory tree without following links and skip hidden entries
//   and everything below them; size() adds up the sizes of the items that are not
//   directories, each taken from the item itself (a link's own size). A total past 64 bits
//   (sparse files can claim any size) is INT64_MAX.
// Changes report failures as pf::Error values in the "pf.file" domain. writeAtomic() writes a
// temporary file beside the target and renames it over the target, so a reader sees the old
// or the new contents, never a mix, and flushes file and directory to the disk. Stateless
// apart from that flush switch; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/runtime/Result.hpp"

namespace pf {

inline constexpr const char* kFileErrorDomain = "pf.file";

class FileManager {
public:
    using Path = std::filesystem::path;

    static bool exists(const Path& path);
    static bool isDirectory(const Path& path);
    static std::vector<Path> list(const Path& directory, bool skipHidden = true);
    static std::int64_t count(const Path& directory);
    static std::int64_t size(const Path& path);

    static Result<std::string> read(const Path& path);
    // The contents of a regular file (a link to one is followed) of at most `maxBytes` bytes.
    // Anything else is refused without being read: a FIFO or a device (opened without waiting
    // for a writer), a directory, or a file larger than `maxBytes` (checked before reading, and
    // again while reading, in case the file grows). The error names the path and the reason.
    static Result<std::string> readRegularFile(const Path& path, std::size_t maxBytes);
    static Result<void> writeAtomic(const Path& path, std::string_view bytes);
    // Copies `from` to `to` unless `to` exists; true when it copied.
    static Result<bool> copyIfAbsent(const Path& from, const Path& to);
    // Creates the directory and its missing parents; an existing directory is success.
    static Result<void> createDirectories(const Path& path);
    // Removes a file, a link or a whole directory tree; a missing item is an error.
    static Result<void> remove(const Path& path);

    // Whether writeAtomic() and copyIfAbsent() flush to the disk before they return (on by
    // default). Test executables turn it off: their files are thrown away.
    static void setSyncWrites(bool sync);

    // True for a name that stays inside the directory it is joined to: not empty, not "." or
    // "..", no '/' and no NUL. Names taken from outside data go through this check.
    static bool isPlainFileName(std::string_view name);

    // True when `error` says the system refused a write (no permission, or a read-only file
    // system), as opposed to a path that is wrong: the remedy is a place that can be written.
    static bool refusesWrites(const std::error_code& error);
};

}  // namespace pf
