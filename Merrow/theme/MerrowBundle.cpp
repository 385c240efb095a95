#include "Merrow/theme/MerrowBundle.hpp"

#include <filesystem>

namespace ov {

std::shared_ptr<pf::Bundle> MerrowBundle() {
    if (auto bundle = pf::Bundle::named(kMerrowBundleName)) {
        return bundle;
    }
    auto bundle = pf::Bundle::fromDirectory(kMerrowBundleName, "com.merrow.Merrow",
                                            pf::Bundle::resourcesRoot() / kMerrowBundleName);
    pf::Bundle::registerBundle(bundle);
    return bundle;
}

std::optional<pf::UIImage> MerrowImage(std::string_view name) {
    if (auto image = pf::UIImage::named(name, pf::Bundle::main())) {
        return image;
    }
    return pf::UIImage::named(name, MerrowBundle());
}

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
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        return path;
    }
    return std::nullopt;
}

}  // namespace ov
