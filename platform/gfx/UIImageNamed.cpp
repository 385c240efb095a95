// Images of bundles: the loader that UIImage::named installs into pf::Bundle.
#include <algorithm>
#include <any>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace pf {

namespace {

constexpr const char* kImageExtensions[] = {"png", "jpg", "jpeg", "gif"};

std::any loadBundleImage(const Bundle& bundle, std::string_view name) {
    const int screenScale = std::clamp(static_cast<int>(std::lround(PlatformInfo::current().scale)), 1, 3);
    std::vector<std::pair<std::string, int>> candidates;
    if (screenScale > 1) {
        candidates.emplace_back(std::string(name) + "@" + std::to_string(screenScale) + "x", screenScale);
    }
    candidates.emplace_back(std::string(name), 1);
    for (int scale : {2, 3}) {
        if (scale != screenScale) {
            candidates.emplace_back(std::string(name) + "@" + std::to_string(scale) + "x", scale);
        }
    }
    for (const auto& [fileName, scale] : candidates) {
        for (const char* ext : kImageExtensions) {
            auto path = bundle.url(fileName, ext);
            if (!path) {
                continue;
            }
            auto bytes = FileManager::read(*path);
            if (!bytes) {
                continue;
            }
            auto image = UIImage::decode(std::string_view(*bytes), scale);
            if (!image) {
                continue;
            }
            UIImage named = image->withName(std::string(name));
            ResourceRegistry::shared()->add(kImageKind, bundle.name(), std::string(name), std::any(named));
            return named;
        }
    }
    return {};
}

}  // namespace

std::optional<UIImage> UIImage::named(std::string_view name, const std::shared_ptr<Bundle>& bundle) {
    static std::once_flag installed;
    std::call_once(installed, [] { Bundle::setImageLoader(loadBundleImage); });
    std::shared_ptr<Bundle> source = bundle ? bundle : Bundle::main();
    if (!source) {
        return std::nullopt;
    }
    std::any found = source->image(name);
    if (const UIImage* image = std::any_cast<UIImage>(&found)) {
        return *image;
    }
    return std::nullopt;
}

}  // namespace pf
