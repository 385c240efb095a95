// What the example hosts answer when a sample bot asks its host: the options of the "topic"
// question and the outcome of the sample asynchronous task; and what they say when their data
// folder cannot hold their data (a folder in it cannot be made, or its store cannot be opened),
// and the temporary folder they fall back on. One place, so that every host plays the sample
// bots and reports its folders the same way.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerDataSourceResponse.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Result.hpp"

namespace console_host {

OVWorkflowManagerDataSourceResponse sampleInputOptions();
OVWorkflowManagerAsyncTaskResponse sampleTaskResponse();

// What a host says when the store in `folder` cannot be opened: in use by another program,
// read-only, or unreadable. `noun` is what the host calls the folder ("data folder", "home"),
// `option` the command-line option that chooses another one.
std::string storeOpenProblem(const std::filesystem::path& folder, const std::string& noun,
                             const std::string& option, const pf::Error& error);
// What a host says when `made`, a folder it keeps its data in (`folder`/Documents…), cannot be
// made: `folder` itself cannot be made when it is not there (in the nearest folder above it
// that is, or because the nearest path above it that is there is not a folder), or is not a
// folder; otherwise it is read-only when the system refused the write (permissions, a
// read-only file system), and for any other reason it cannot be used. Each text ends with
// the remedy: choosing another folder with `option`.
std::string folderProblem(const std::filesystem::path& folder, const std::string& noun,
                          const std::string& option, const std::filesystem::path& made,
                          const std::error_code& error);

// The system's temporary folder ($TMPDIR, else /tmp; an empty TMPDIR counts as unset). When it is missing or
// not a folder, the error is one line that names it, says why it cannot be used and what to do: set TMPDIR,
// or choose a folder with `option`.
pf::Result<std::filesystem::path> temporaryFolder(const std::string& option);
// A new folder `prefix`-XXXXXX in the temporary folder, private to the user (mode 0700); the
// error is one line as temporaryFolder() gives, also when no folder can be made in it.
pf::Result<std::filesystem::path> makeTemporaryFolder(const std::string& prefix, const std::string& option);

}  // namespace console_host
