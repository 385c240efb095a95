#include "apps/console_host/SampleHostAnswers.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/store/StoreError.hpp"

namespace console_host {

OVWorkflowManagerDataSourceResponse sampleInputOptions() {
    return OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("Travel", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("travel")),
         OVInputOption("Food", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("food")),
         OVInputOption("Music", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("music"))});
}

OVWorkflowManagerAsyncTaskResponse sampleTaskResponse() {
    return OVWorkflowManagerAsyncTaskResponse::default_(std::vector{OVContextObject("level", "gold")});
}

namespace {

// What the host asks for in place of its folder: a home, or a folder.
std::string another(const std::string& noun) {
    return noun == "home" ? "home" : "folder";
}

// The host's own way to choose a home takes the place of the framework's.
std::string withoutRemedy(std::string why) {
    for (const std::string_view remedy : {ov::kWritableHomeRemedy, ov::kHomeInUseRemedy}) {
        if (why.ends_with(remedy)) {
            why.resize(why.size() - remedy.size());
        }
    }
    return why;
}

std::string readOnly(const std::string& named, const std::string& noun, const std::string& option,
                     const std::string& why) {
    return named + " is read-only: " + withoutRemedy(why) + ". Choose a " + another(noun) +
           " that can be written with " + option + ".";
}

// The temporary folder and how it is named: the first of the variables the standard library
// reads that is set and not empty (an empty one counts as unset, as the C library takes it),
// else /tmp.
std::pair<std::filesystem::path, std::string> temporaryFolderChoice() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
        if (const char* value = std::getenv(variable); value && *value) {
            return {value, std::string(value) + " (" + variable + ")"};
        }
    }
    return {"/tmp", "/tmp"};
}

pf::Error temporaryFolderProblem(const std::string& why, const std::string& option) {
    return pf::Error{"console_host", 1,
                     "The temporary folder " + temporaryFolderChoice().second + " cannot be used: " + why +
                         ". Set TMPDIR to a folder that can be written, or choose a folder with " + option +
                         "."};
}

}  // namespace

pf::Result<std::filesystem::path> temporaryFolder(const std::string& option) {
    const std::filesystem::path folder = temporaryFolderChoice().first;
    std::error_code error;
    const auto status = std::filesystem::status(folder, error);
    if (error) {
        return temporaryFolderProblem(error.message(), option);
    }
    if (!std::filesystem::is_directory(status)) {
        return temporaryFolderProblem(std::strerror(ENOTDIR), option);
    }
    return folder;
}

pf::Result<std::filesystem::path> makeTemporaryFolder(const std::string& prefix, const std::string& option) {
    auto folder = temporaryFolder(option);
    if (!folder) {
        return folder.error();
    }
    std::string pattern = (*folder / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) {
        return temporaryFolderProblem(
            "no folder can be made in it (" + std::string(std::strerror(errno)) + ")", option);
    }
    return std::filesystem::path(pattern);
}

std::string storeOpenProblem(const std::filesystem::path& folder, const std::string& noun,
                             const std::string& option, const pf::Error& error) {
    const std::string named = "The " + noun + " " + folder.string();
    if (error.domain == pf::kStoreErrorDomain) {
        switch (static_cast<pf::StoreErrorCode>(error.code)) {
            case pf::StoreErrorCode::InUse:
                return named + " is in use by another program: " + withoutRemedy(error.localizedDescription) +
                       ". One program at a time can use it; end the other one or choose another " +
                       another(noun) + " with " + option + ".";
            case pf::StoreErrorCode::ReadOnly:
                return readOnly(named, noun, option, error.localizedDescription);
            default:
                break;
        }
    }
    return named + " holds a store that cannot be opened: " + error.localizedDescription + ".";
}

std::string folderProblem(const std::filesystem::path& folder, const std::string& noun,
                          const std::string& option, const std::filesystem::path& made,
                          const std::error_code& error) {
    namespace fs = std::filesystem;
    const std::string named = "The " + noun + " " + folder.string();
    const bool refused = pf::FileManager::refusesWrites(error);
    // Whatever the reason, the host names the way out: another folder, one that can be written
    // when the system refused the write.
    const std::string choose =
        refused ? " Choose a " + another(noun) + " that can be written with " + option + "."
                : " Choose another " + another(noun) + " with " + option + ".";
    std::error_code ignored;
    // Known to be something else than a folder (a file, a link to nothing…); a path whose
    // status cannot be read is not said to be one.
    const auto notAFolder = [](fs::file_type type) {
        return type != fs::file_type::directory && type != fs::file_type::none &&
               type != fs::file_type::unknown;
    };
    const fs::file_type type = fs::status(folder, ignored).type();
    if (type == fs::file_type::not_found) {
        // The folder is not there: it is the one that cannot be made, below the nearest path
        // above it that is there (a link to nothing counts as there).
        fs::path above = fs::absolute(folder, ignored).parent_path();
        while (above.has_relative_path() &&
               fs::symlink_status(above, ignored).type() == fs::file_type::not_found) {
            above = above.parent_path();
        }
        if (notAFolder(fs::status(above, ignored).type())) {
            return named + " cannot be made: " + above.string() + " is not a folder." + choose;
        }
        return named + " cannot be made in " + above.string() + ": " + error.message() + "." + choose;
    }
    if (notAFolder(type)) {
        return named + " is not a folder." + choose;
    }
    const std::string why = "the folder " + made.string() + " cannot be made: " + error.message();
    if (refused) {
        return readOnly(named, noun, option, why);
    }
    return named + " cannot be used: " + why + "." + choose;
}

}  // namespace console_host
