/*
 * Gives access to the library's own bundle, which is created and registered on the first request
 * and found by name afterwards, and looks up texts and images through it.
 */
#include "NKExtensions/core/NKExtensionsBundle.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

namespace nk {

std::shared_ptr<pf::Bundle> NKExtensionsBundle() {
    if (auto bundle = pf::Bundle::named(kNKExtensionsBundleName)) {
        return bundle;
    }
    auto bundle = pf::Bundle::fromDirectory(kNKExtensionsBundleName, "com.merrow.NKExtensions",
                                            pf::Bundle::resourcesRoot() / kNKExtensionsBundleName);
    pf::Bundle::registerBundle(bundle);
    return bundle;
}

std::string NKExtensionsLocalizedString(std::string_view key) {
    std::string host = localized(key);
    // A host text equal to its key counts as missing, so the library's table is asked next.
    if (host != key) {
        return host;
    }
    return NKExtensionsBundle()->localizedString(key, "", kNKExtensionsTable);
}

std::optional<pf::UIImage> NKExtensionsImage(std::string_view name) {
    return pf::UIImage::named(name, NKExtensionsBundle());
}

}  // namespace nk
