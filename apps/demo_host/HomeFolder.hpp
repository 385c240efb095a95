// Where the demo host keeps its data (its home), and whether a home is the user's own.
//
// A home holds the store and the bots the host plays, so it must be the user's own: a home
// owned by another user, or one that other users can write in, is refused at the start (they
// could plant a bot or a store there), as a login shell's keys are refused in such a folder.
// The home is resolved once, at the start, and only the folder found then is used. Inside a home
// the user owns, links are the user's own and are followed. Main thread.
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

// The folder `home` names, resolved once, for every later use: a home reached through a link
// that another user owns, or through a folder that another user owns or that others can write in
// without the sticky bit, is refused (they could point it at a folder of theirs once the host has
// started); so is a home that another user owns or that others can write in. Missing folders on
// the way are made, the home's own private to the user. The result has no link in its path, so
// nothing another user does later changes what it names. The error is one line that says why
// and what to do.
pf::Result<std::filesystem::path> claimHome(const std::filesystem::path& home);

}  // namespace demo_host
