/*
 * Turns the optional JSON side file beside a picture into drawing metadata, or into an error that
 * names the file. Reading goes from the side file's path to its text and then to the parser; a
 * side file that does not exist ends this early with the defaults. Inside the parser the helpers
 * reject bad content by throwing DecodingError, and callers get that as a failed Result.
 */
#include "platform/runtime/BundleImageMetadata.hpp"

#include <cmath>
#include <string>

#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"

namespace pf {

namespace {

// A side file holds a few numbers; anything bigger is not one.
constexpr std::size_t kMaxSideFileBytes = 64u << 10;

// The caller must have checked that `object` is an object, since asObject() is dereferenced here
// untested.
void rejectUnknownMembers(const Value& object, std::initializer_list<std::string_view> known,
                          std::string_view what) {
    for (const auto& [key, member] : *object.asObject()) {
        bool found = false;
        for (auto k : known) {
            found = found || key == k;
        }
        if (!found) {
            throw DecodingError("unknown member \"" + key + "\" in " + std::string(what));
        }
    }
}

// A missing side gives 0, and 0 itself is accepted; -1 or an infinite value throws.
CGFloat inset(const Value& insets, std::string_view side) {
    const double value = optional<double>(insets, side).value_or(0);
    if (!std::isfinite(value) || value < 0) {
        throw DecodingError("the cap inset \"" + std::string(side) + "\" is not a length");
    }
    return value;
}

BundleImageRendering rendering(const std::string& mode) {
    if (mode == "automatic") {
        return BundleImageRendering::automatic;
    }
    if (mode == "original") {
        return BundleImageRendering::original;
    }
    if (mode == "template") {
        return BundleImageRendering::template_;
    }
    throw DecodingError("unknown rendering mode \"" + mode + "\"");
}

}  // namespace

std::filesystem::path bundleImageMetadataFile(const std::filesystem::path& imageFile, std::string_view name) {
    return imageFile.parent_path() / (std::string(name) + ".json");
}

Result<BundleImageMetadata> parseBundleImageMetadata(std::string_view json) {
    auto parsed = parseJson(json, JsonLimits{kMaxSideFileBytes, 4, false});
    if (!parsed) {
        return parsed.error();
    }
    const Value& root = *parsed;
    auto decoded = decoding([&] {
        if (!root.isObject()) {
            throw DecodingError("the image side file is not an object");
        }
        rejectUnknownMembers(root, {"capInsets", "renderingMode"}, "the image side file");
        BundleImageMetadata metadata;
        // A null capInsets counts as absent and leaves the field empty, while an empty object sets
        // it to four zero insets.
        if (const Value* insets = root.find("capInsets"); insets && !insets->isNull()) {
            if (!insets->isObject()) {
                throw DecodingError("capInsets is not an object");
            }
            rejectUnknownMembers(*insets, {"top", "left", "bottom", "right"}, "capInsets");
            // The order is top, left, bottom, right: {"left": 22} gives 0, 22, 0, 0.
            metadata.capInsets = EdgeInsets{inset(*insets, "top"), inset(*insets, "left"),
                                            inset(*insets, "bottom"), inset(*insets, "right")};
        }
        if (auto mode = optional<std::string>(root, "renderingMode")) {
            metadata.rendering = rendering(*mode);
        }
        return metadata;
    });
    if (!decoded) {
        return Error{kBundleImageMetadataErrorDomain, 1, decoded.error().localizedDescription};
    }
    return *decoded;
}

Result<BundleImageMetadata> readBundleImageMetadata(const std::filesystem::path& imageFile,
                                                    std::string_view name) {
    const auto file = bundleImageMetadataFile(imageFile, name);
    // Having no side file is the normal case, so it must be told apart from a failed read, which
    // is returned as an error below.
    if (!FileManager::exists(file)) {
        return BundleImageMetadata{};
    }
    auto text = FileManager::read(file);
    if (!text) {
        return text.error();
    }
    auto metadata = parseBundleImageMetadata(*text);
    if (!metadata) {
        return Error{kBundleImageMetadataErrorDomain, 1,
                     file.string() + ": " + metadata.error().localizedDescription};
    }
    return metadata;
}

}  // namespace pf
