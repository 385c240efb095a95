/*
 * Looks up texts, images and nibs in the host application before falling back to the library's
 * bundle, which is registered the first time it is asked for. A nib is resolved in two steps: its
 * bundle is chosen at once, its factory when the nib is instantiated.
 */
#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"

#include "DORavuZuzodad/form/NFBFormNibs.hpp"

#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

std::shared_ptr<pf::Bundle> DORavuZuzodadBundle() {
    if (auto bundle = pf::Bundle::named(kDORavuZuzodadBundleName)) {
        return bundle;
    }
    auto bundle = pf::Bundle::fromDirectory(kDORavuZuzodadBundleName, kDORavuZuzodadBundleIdentifier,
                                            pf::Bundle::resourcesRoot() / kDORavuZuzodadBundleName);
    pf::Bundle::registerBundle(bundle);
    return bundle;
}

std::string DORavuZuzodadLocalizedString(std::string_view key) {
    std::string host = nk::localized(key);
    // Equality with the key counts as no host text, so a host text identical to its key also falls
    // through to the library's table.
    if (host != key) {
        return host;
    }
    return DORavuZuzodadBundle()->localizedString(key, "", kDORavuZuzodadTable);
}

std::optional<pf::UIImage> DORavuZuzodadImage(std::string_view name) {
    if (auto host = pf::UIImage::named(name, pf::Bundle::main())) {
        return host;
    }
    return pf::UIImage::named(name, DORavuZuzodadBundle());
}

pf::UINib DORavuZuzodadNib(std::string_view name) {
    nfb::registerFormResources();
    auto host = pf::Bundle::main();
    auto bundle = host && host->has(name, pf::kNibKind) ? host : DORavuZuzodadBundle();
    // The closure runs later, when the caller's string_view may no longer be valid, so it owns
    // copies of both names.
    return pf::UINib(std::string(name), [bundleName = bundle->name(), nibName = std::string(name)](
                                            const std::shared_ptr<pf::UIResponder>& owner) {
        auto factory =
            pf::ResourceRegistry::shared()->get<pf::UINib::Factory>(pf::kNibKind, bundleName, nibName);
        if (!factory) {
            pf::fatal("DORavuZuzodadNib: the bundle \"" + bundleName + "\" holds no nib \"" + nibName + "\"");
        }
        return (*factory)(owner);
    });
}

namespace nfb {

void registerLibraryNib(const std::string& name, pf::UINib::Factory factory) {
    auto bundle = DORavuZuzodadBundle();
    // The first factory registered for a name stays; a later one is dropped without an error.
    if (!pf::ResourceRegistry::shared()->has(pf::kNibKind, bundle->name(), name)) {
        pf::UINib::registerNib(name, std::move(factory), bundle);
    }
}

}  // namespace nfb
