#include "apps/demo_host/HomeFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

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

pf::Result<void> claimHome(const fs::path& home) {
    std::error_code ignored;
    if (!fs::exists(fs::symlink_status(home, ignored))) {
        if (home.has_parent_path()) {
            fs::create_directories(home.parent_path(), ignored);
        }
        if (::mkdir(home.c_str(), 0700) == 0) {
            ::chmod(home.c_str(), 0700);
        }
    }
    struct stat info {};
    if (::stat(home.c_str(), &info) != 0) {
        return pf::Result<void>::success();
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
    return pf::Result<void>::success();
}

}  // namespace demo_host
