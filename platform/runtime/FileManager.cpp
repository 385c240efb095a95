/*
 * Wraps file system calls so that expected failures come back as Result errors, or as false, zero
 * or an empty list from the plain queries. Writes and copies share one path: fill a temporary file
 * beside the target, then put it in place in a single step, so other readers never see a
 * half-written target. Listing, counting and sizing build on each other and recurse through real
 * directories only. The sole shared state is the process-wide sync switch.
 */
#include "platform/runtime/FileManager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Excerpt.hpp"

namespace fs = std::filesystem;

namespace pf {

namespace {

// When off, fsync is skipped for files and directories: replacing stays atomic for other readers,
// but may not survive a power loss.
std::atomic<bool> g_syncWrites{true};

// A file's error names its path with control characters escaped: a name from outside (a file
// another program dropped into a folder) must not write them into a log line.
Error fileError(const std::string& what, const fs::path& path, int code) {
    return Error{kFileErrorDomain, code, what + " " + printable(path.string()) + ": " + std::strerror(code)};
}

Error fileError(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return Error{kFileErrorDomain, ec.value(), what + " " + printable(path.string()) + ": " + ec.message()};
}

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// Sizes and counts are never negative; sparse files can make sizes whose sum passes 64 bits,
// and such a sum stays at the largest count.
std::int64_t saturatedAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return sum;
}

// A new empty file beside `target`, opened for writing; its path goes to `tempPath`.
int makeTempBeside(const fs::path& target, fs::path& tempPath) {
    // The same directory means the same file system, which rename() and link() need. For
    // "a/b.json" the pattern is "a/.b.json.tmp-XXXXXX"; mkstemp fills in the X's in place, hence
    // the writable buffer, and the leading dot hides the file from listings that skip hidden
    // entries.
    std::string pattern =
        (target.parent_path() / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd >= 0) {
        tempPath = fs::path(buffer.data());
    }
    return fd;
}

// Makes a new or replaced directory entry durable. Best effort: the file is already in place, so a
// failure here is not reported.
void syncDirectory(const fs::path& directory) {
    if (!g_syncWrites) {
        return;
    }
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool FileManager::exists(const Path& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool FileManager::isDirectory(const Path& path) {
    if (!exists(path)) {
        return false;
    }
    std::error_code ec;
    // Does not follow links: a link to a directory counts as a non-directory, which keeps count()
    // and size() from looping through links.
    return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

std::vector<FileManager::Path> FileManager::list(const Path& directory, bool skipHidden) {
    std::vector<Path> entries;
    if (!exists(directory)) {
        return entries;
    }
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        return {};
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            return {};
        }
        if (skipHidden && isHidden(it->path())) {
            continue;
        }
        entries.push_back(it->path());
    }
    // Directory iteration has no fixed order; sorting compares bytes, so "B" comes before "a".
    std::sort(entries.begin(), entries.end(),
              [](const Path& a, const Path& b) { return a.filename().string() < b.filename().string(); });
    return entries;
}

std::int64_t FileManager::count(const Path& directory) {
    if (!isDirectory(directory)) {
        return 0;
    }
    // Hidden entries are left out along with all they contain. A folder with a.txt and sub, where
    // sub holds b.txt, gives 2 + 1 = 3.
    const auto entries = list(directory, true);
    std::int64_t total = static_cast<std::int64_t>(entries.size());
    for (const auto& entry : entries) {
        total = saturatedAdd(total, count(entry));
    }
    return total;
}

std::int64_t FileManager::size(const Path& path) {
    if (!exists(path)) {
        return 0;
    }
    if (isDirectory(path)) {
        std::int64_t total = 0;
        for (const auto& entry : list(path, true)) {
            total = saturatedAdd(total, size(entry));
        }
        return total;
    }
    struct stat info {};
    // For a link this is the size of the link itself, not of its target.
    if (::lstat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(info.st_size);
}

Result<std::string> FileManager::read(const Path& path) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        return fileError("cannot read", path, EISDIR);
    }
    // Cleared because a stream need not set errno when opening fails; a stale value would
    // otherwise be reported, and ENOENT stands in when none is set.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fileError("cannot open", path, errno ? errno : ENOENT);
    }
    std::ostringstream out;
    out << in.rdbuf();
    if (in.bad()) {
        return fileError("cannot read", path, EIO);
    }
    return out.str();
}

Result<std::string> FileManager::readRegularFile(const Path& path, std::size_t maxBytes) {
    // Non-blocking, so that opening a FIFO never waits for a writer; nothing is read before
    // the kind and the size of the open file are known.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return fileError("cannot open", path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        return fileError("cannot read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Error{kFileErrorDomain, EINVAL,
                     "refused to read " + printable(path.string()) + ": not a regular file"};
    }
    const auto tooLarge = [&] {
        return Error{kFileErrorDomain, EFBIG,
                     "refused to read " + printable(path.string()) + ": larger than " +
                         std::to_string(maxBytes) + " bytes"};
    };
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return tooLarge();
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fileError("cannot read", path, errno);
        }
        if (got == 0) {
            return bytes;
        }
        // The file can grow after fstat, so the limit is checked again for each block. `bytes`
        // never exceeds maxBytes, so the subtraction cannot wrap: with a limit of 10 and 8 bytes
        // held, a block of 3 is refused.
        if (static_cast<std::size_t>(got) > maxBytes - bytes.size()) {
            return tooLarge();
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

Result<void> FileManager::writeAtomic(const Path& path, std::string_view bytes) {
    // A path such as "dir/" has no file name to write to.
    if (path.filename().empty()) {
        return fileError("cannot write", path, EINVAL);
    }
    fs::path temp;
    const int fd = makeTempBeside(path, temp);
    if (fd < 0) {
        return fileError("cannot create a temporary file for", path, errno);
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first, since close() and unlink() may change errno.
            const int code = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fileError("cannot write", path, code);
        }
        // write() may take only part of the data; the loop goes on with the rest.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if ((g_syncWrites && ::fsync(fd) != 0) || ::close(fd) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fileError("cannot write", path, code);
    }
    // Comes after the fsync, so that with syncing on the name does not move to data that has yet
    // to reach the disk.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        return fileError("cannot replace", path, code);
    }
    syncDirectory(path.parent_path());
    return Result<void>::success();
}

Result<bool> FileManager::copyIfAbsent(const Path& from, const Path& to) {
    std::error_code ec;
    // Looks at the entry itself, so even a dangling link at `to` counts as present.
    if (fs::exists(fs::symlink_status(to, ec))) {
        return false;
    }
    if (!exists(from) || isDirectory(from)) {
        return fileError("cannot copy", from, exists(from) ? EISDIR : ENOENT);
    }
    fs::path temp;
    const int fd = makeTempBeside(to, temp);
    if (fd < 0) {
        return fileError("cannot create a temporary file for", to, errno);
    }
    ::close(fd);
    // Overwriting is needed because mkstemp has already created the file.
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return fileError("cannot copy", from, ec);
    }
    // link() fails when the target appeared meanwhile, so an existing file is never replaced.
    if (::link(temp.c_str(), to.c_str()) != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        if (code == EEXIST) {
            return false;
        }
        return fileError("cannot copy to", to, code);
    }
    ::unlink(temp.c_str());
    // link() gave the file a second name, so removing the temporary one left `to` in place; the
    // sync covers both changes.
    syncDirectory(to.parent_path());
    return true;
}

Result<void> FileManager::createDirectories(const Path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) {
        return fileError("cannot create directory", path, ec);
    }
    // Success means that a directory is there, whether made now or earlier.
    if (!fs::is_directory(path, ec)) {
        return fileError("cannot create directory", path, ENOTDIR);
    }
    return Result<void>::success();
}

Result<void> FileManager::remove(const Path& path) {
    std::error_code ec;
    // remove_all() reports no error for a missing path, so absence is checked here. The entry
    // itself is examined, which lets a dangling link be removed; a link's target is left alone.
    if (!fs::exists(fs::symlink_status(path, ec))) {
        return fileError("cannot remove", path, ENOENT);
    }
    fs::remove_all(path, ec);
    if (ec) {
        return fileError("cannot remove", path, ec);
    }
    return Result<void>::success();
}

void FileManager::setSyncWrites(bool sync) {
    g_syncWrites = sync;
}

bool FileManager::isPlainFileName(std::string_view name) {
    // "." and ".." or a slash would name something outside the intended folder, and a NUL would
    // cut the name short in C calls. "..a" passes; "a/b" does not.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool FileManager::refusesWrites(const std::error_code& error) {
    // Comparing with std::errc matches by meaning, so system codes EACCES, EPERM and EROFS all
    // count; a full disk does not.
    return error == std::errc::permission_denied || error == std::errc::operation_not_permitted ||
           error == std::errc::read_only_file_system;
}

}  // namespace pf
