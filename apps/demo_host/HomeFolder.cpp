#include "apps/demo_host/HomeFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "apps/console_host/SampleHostAnswers.hpp"

namespace demo_host {

namespace {

namespace fs = std::filesystem;

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Why a folder with these owner and mode is not the user's own; none when it is.
std::optional<std::string> notOwn(const struct stat& info) {
    if (info.st_uid != ::geteuid()) {
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return "can be written by other users (mode " + octal(info.st_mode) + ")";
    }
    return std::nullopt;
}

// Links followed on the way to a home, at most (as many as the system follows in a path).
constexpr int kMostLinks = 40;

// Why other users can replace the entries of a folder on the way to a home: another user than
// root owns it, or others can write in it without the sticky bit (which keeps each entry to its
// owner). None when only the user and root can.
std::optional<std::string> othersCanReplace(const struct stat& info) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0) {
        return "belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return "can be written by other users without the sticky bit (mode " + octal(info.st_mode) + ")";
    }
    return std::nullopt;
}

// `folder`, in a folder that others share, as a folder private to the user: made with mode
// 0700 when missing; when there, kept only when it is a folder (not a link) of the user's that no
// one else can write in, and then closed to others. Why it cannot be; none when it can.
std::optional<std::string> claimPrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) {
        ::chmod(folder.c_str(), 0700);
        return std::nullopt;
    }
    if (errno != EEXIST) {
        return std::string("cannot be made (") + std::strerror(errno) + ")";
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return std::string("cannot be read (") + std::strerror(errno) + ")";
    }
    if (S_ISLNK(info.st_mode)) {
        return std::string("is a link");
    }
    if (!S_ISDIR(info.st_mode)) {
        return std::string("is not a folder");
    }
    if (auto why = notOwn(info)) {
        return why;
    }
    ::chmod(folder.c_str(), 0700);
    return std::nullopt;
}

}  // namespace

pf::Result<fs::path> defaultHome() {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        return fs::path(cache) / "merrow-demo";
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return fs::path(home) / ".cache" / "merrow-demo";
    }
    auto temporary = console_host::temporaryFolder("--home");
    if (!temporary) {
        return temporary.error();
    }
    std::string refused;
    for (const std::string& name :
         {std::string("merrow-demo"), "merrow-demo-" + std::to_string(::geteuid())}) {
        const fs::path folder = *temporary / name;
        const auto why = claimPrivateFolder(folder);
        if (!why) {
            return folder;
        }
        refused += (refused.empty() ? "" : " and ") + folder.string() + " " + *why;
    }
    return pf::Error{"demo_host", 9,
                     "Neither XDG_CACHE_HOME nor HOME names a folder, and no private home can be kept in the "
                     "temporary folder: " +
                         refused +
                         ". Set HOME to your home folder, or choose a home of your own with --home."};
}

pf::Result<fs::path> claimHome(const fs::path& home) {
    // The components still to walk, the next one last.
    std::vector<std::string> pending;
    auto push = [&pending](const fs::path& path) {
        std::vector<std::string> names;
        for (const auto& part : path.relative_path()) {
            names.push_back(part.string());
        }
        pending.insert(pending.end(), names.rbegin(), names.rend());
    };
    std::error_code error;
    push(home.is_absolute() ? home : fs::current_path(error) / home);
    auto refused = [&home](const std::string& what, const std::string& why) {
        return pf::Error{"demo_host", 8,
                         "The home " + home.string() + " is reached through " + what + ", which " + why +
                             ": they could put another folder in its place. Choose a home of your own with "
                             "--home."};
    };
    auto unmade = [&home](int number) {
        return pf::Error{"demo_host", 1,
                         "The home " + home.string() + " cannot be made: " + std::strerror(number)};
    };

    if (error) {
        return unmade(error.value());
    }

    // `current` is a folder with no link in its path, and no one but the user and root can
    // change what its path names.
    fs::path current = "/";
    int links = 0;
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        if (name.empty() || name == ".") {
            continue;
        }
        if (name == "..") {
            current = current.parent_path();
            continue;
        }
        struct stat folder {};
        if (::lstat(current.c_str(), &folder) != 0) {
            return unmade(errno);
        }
        if (auto why = othersCanReplace(folder)) {
            return refused("the folder " + current.string(), *why);
        }
        const fs::path next = current / name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return unmade(errno);
            }
            // Missing: made here, in a folder only the user and root can change; the home's
            // own folder private to the user.
            if (::mkdir(next.c_str(), pending.empty() ? 0700 : 0755) == 0) {
                if (pending.empty()) {
                    ::chmod(next.c_str(), 0700);
                }
            } else if (errno != EEXIST) {
                return unmade(errno);
            }
            if (::lstat(next.c_str(), &info) != 0) {
                return unmade(errno);
            }
        }
        if (S_ISLNK(info.st_mode)) {
            if (info.st_uid != ::geteuid() && info.st_uid != 0) {
                return refused("the link " + next.string(),
                               "belongs to another user (uid " + std::to_string(info.st_uid) + ")");
            }
            if (++links > kMostLinks) {
                return unmade(ELOOP);
            }
            std::string target(PATH_MAX, '\0');
            const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
            if (length < 0) {
                return unmade(errno);
            }
            target.resize(static_cast<std::size_t>(length));
            if (!target.empty() && target.front() == '/') {
                current = "/";
            }
            push(fs::path(target));
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            return unmade(ENOTDIR);
        }
        current = next;
    }

    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0) {
        return unmade(errno);
    }
    if (info.st_uid != ::geteuid()) {
        return pf::Error{"demo_host", 8,
                         "The home " + home.string() + " " + *notOwn(info) +
                             ": they could change the bots and the store it holds. Choose a home of your "
                             "own with --home."};
    }
    if (auto why = notOwn(info)) {
        return pf::Error{"demo_host", 8,
                         "The home " + home.string() + " " + *why + ": make it private (chmod go-w " +
                             home.string() + ") or choose another home with --home."};
    }
    return current;
}

}  // namespace demo_host
