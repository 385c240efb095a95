/*
 * Resolves resource names to paths in two steps, the second of which needs a bundle that has a
 * directory.
 */
#include "Merrow/theme/MerrowBundle.hpp"

#include <filesystem>

namespace ov {

std::optional<pf::Bundle::Path> merrowResourcePath(std::string_view name, std::string_view ext) {
    auto bundle = MerrowBundle();
    if (auto path = bundle->url(name, ext)) {
        return path;
    }
    if (!bundle->directory()) {
        return std::nullopt;
    }
    std::string file(name);
    if (!ext.empty()) {
        file += ".";
        file += ext;
    }
    auto path = *bundle->directory() / "animations" / file;
    // With an error code the check does not throw; a path that cannot be examined counts as no
    // file.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        return path;
    }
    return std::nullopt;
}

}  // namespace ov
