/*
 * Finds the framework's bundle, and looks up texts and images in the host first. The bundle is
 * asked for only when the host has nothing.
 */
#include "Merrow/botmodel/MerrowBundle.hpp"

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "NKExtensions/core/StringHelpers.hpp"

namespace ov {

std::shared_ptr<pf::Bundle> MerrowBundle() {
    if (auto bundle = pf::Bundle::named(kMerrowBundleName)) {
        return bundle;
    }
    auto bundle = pf::Bundle::fromDirectory(kMerrowBundleName, kMerrowBundleIdentifier,
                                            pf::Bundle::resourcesRoot() / kMerrowBundleName);
    // Lets the named() look-up of later calls find this bundle instead of building another.
    pf::Bundle::registerBundle(bundle);
    return bundle;
}

std::optional<pf::Error> merrowResourcesError() {
    if (auto missing = pf::Bundle::resourcesError(kMerrowBundleName)) {
        return localizedError(missing->localizedDescription);
    }
    return std::nullopt;
}

std::string MerrowLocalizedString(std::string_view key) {
    std::string host = nk::localized(key);
    // An unchanged key means the host has no text, so a host text equal to its key also falls
    // through to the framework's table.
    if (host != key) {
        return host;
    }
    return MerrowBundle()->localizedString(key, "", kMerrowTable);
}

std::optional<pf::UIImage> MerrowImage(std::string_view name) {
    if (auto host = pf::UIImage::named(name, pf::Bundle::main())) {
        return host;
    }
    return pf::UIImage::named(name, MerrowBundle());
}

}  // namespace ov
