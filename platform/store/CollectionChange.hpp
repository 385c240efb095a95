// What a collection observer (live results or a record's list) is told.
//
// `Initial` comes first, on a later main-loop turn after the observation starts. Each
// `Update` covers every commit since the previous call: `deletions` are indices in the
// collection as the observer last saw it, `insertions` and `modifications` indices in the
// collection as it is now, each ascending. `Error` ends the observation.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace pf {

struct CollectionChange {
    enum class Kind { Initial, Update, Error };

    Kind kind = Kind::Initial;
    std::vector<std::size_t> deletions;
    std::vector<std::size_t> insertions;
    std::vector<std::size_t> modifications;
    std::optional<pf::Error> error;
};

using CollectionHandler = std::function<void(const CollectionChange&)>;

}  // namespace pf
