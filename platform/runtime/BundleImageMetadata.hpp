// How a bundle's image is drawn, declared in a small side file beside its picture files, as
// an asset catalogue's slicing does: "<name>.json" in the folder of "<name>@2x.png".
//
//     {"capInsets": {"top": 16, "left": 22, "bottom": 16, "right": 16},
//      "renderingMode": "template"}
//
// Both members are optional. The cap insets are in points; a missing side is 0. The
// rendering mode is "automatic", "original" or "template". Any other member, a negative or
// non-finite inset, or another mode makes the file invalid. Stateless; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Result.hpp"

namespace pf {

enum class BundleImageRendering { automatic, original, template_ };

struct BundleImageMetadata {
    std::optional<EdgeInsets> capInsets;
    BundleImageRendering rendering = BundleImageRendering::automatic;

    friend bool operator==(const BundleImageMetadata&, const BundleImageMetadata&) = default;
};

inline constexpr const char* kBundleImageMetadataErrorDomain = "pf.bundle.image";

// The side file of the image `name` whose picture is `imageFile`.
std::filesystem::path bundleImageMetadataFile(const std::filesystem::path& imageFile, std::string_view name);

// The metadata of the image `name` whose picture is `imageFile`: the defaults when there is no
// side file, an error when the side file cannot be read or is invalid.
Result<BundleImageMetadata> readBundleImageMetadata(const std::filesystem::path& imageFile,
                                                    std::string_view name);

// The metadata in the text of a side file.
Result<BundleImageMetadata> parseBundleImageMetadata(std::string_view json);

}  // namespace pf
