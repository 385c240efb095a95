// Where the demo host keeps its data (its home), and whether a home is the user's own.
//
// A home holds the store and the bots the host plays, so it must be the user's own: a home
// owned by another user, or one that other users can write in, is refused at the start (they
// could plant a bot or a store there), as a login shell's keys are refused in such a folder.
// Inside a home the user owns, links are the user's own and are followed. Main thread.
#pragma once

#include <filesystem>

#include "platform/runtime/Result.hpp"

namespace demo_host {

// The default home: "merrow-demo" in the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache). When neither is known, a folder private to the user in the temporary folder:
// "merrow-demo", made with mode 0700 when missing and kept (and closed to others) when it is a
// folder, not a link, that the user owns and no one else can write in; else
// "merrow-demo-<uid>" on the same terms. The error is one line that says why none can be used
// and what to do.
pf::Result<std::filesystem::path> defaultHome();

// Makes `home` when it is missing (its last folder private to the user) and refuses it, with a
// line that says so and what to do, when another user owns it or others can write in it.
// A home that is not there and cannot be made is left for the caller to report.
pf::Result<void> claimHome(const std::filesystem::path& home);

}  // namespace demo_host
