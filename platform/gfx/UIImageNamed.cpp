// Images of bundles: the loader that UIImage::named installs into pf::Bundle.
#include <algorithm>
#include <any>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/BundleImageMetadata.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ResourceRegistry.hpp"

namespace pf {

namespace {

// Looks up a bundle's picture by name, decodes it and applies what its side file declares.
// UIImage::named installs loadBundleImage as the image loader, then asks the bundle and unwraps
// the std::any it gets. The loader tries file names in order of preference; the first file that
// reads and decodes passes through withMetadata, enters the shared registry and is returned.
constexpr const char* kImageExtensions[] = {"png", "jpg", "jpeg", "gif"};

void warn(const std::string& message) {
    Logger::shared().log(LogLevel::Warning, message);
}

// The image with what its side file declares: its rendering mode, and its cap insets when
// they fit inside the image.
UIImage withMetadata(const UIImage& image, const std::filesystem::path& file, std::string_view name) {
    auto metadata = readBundleImageMetadata(file, name);
    if (!metadata) {
        warn("Image " + std::string(name) +
             " drawn without its side file: " + metadata.error().localizedDescription);
        return image;
    }
    UIImage out = image;
    switch (metadata->rendering) {
        case BundleImageRendering::automatic:
            break;
        case BundleImageRendering::original:
            out = out.withRenderingMode(UIImageRenderingMode::alwaysOriginal);
            break;
        case BundleImageRendering::template_:
            out = out.withRenderingMode(UIImageRenderingMode::alwaysTemplate);
            break;
    }
    if (const auto& caps = metadata->capInsets) {
        const Size size = out.size();
        // Both sides are in points, and insets that use up the whole size still fit: an image 40
        // pixels wide at scale 2 is 20 points, so 10 + 10 passes and 10 + 11 does not.
        if (caps->left + caps->right > size.width || caps->top + caps->bottom > size.height) {
            warn("Image " + std::string(name) + " drawn unsliced: its cap insets do not fit its size");
        } else {
            out = out.resizableImage(*caps);
        }
    }
    return out;
}

std::any loadBundleImage(const Bundle& bundle, std::string_view name) {
    const int screenScale = std::clamp(static_cast<int>(std::lround(PlatformInfo::current().scale)), 1, 3);
    // With a screen scale of 2 the order is name@2x, name, name@3x; with 1 it is name, name@2x,
    // name@3x.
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
            // The scale comes from the file name, so 60 pixels from name@3x measure 20 points.
            // Data that does not decode is passed over for the next extension, then the next
            // scale.
            auto image = UIImage::decode(std::string_view(*bytes), scale);
            if (!image) {
                continue;
            }
            UIImage named = withMetadata(image->withName(std::string(name)), *path, name);
            // Stored after the side file is applied and under the name asked for, without a scale
            // suffix; the stored copy shares its state with the returned one, so the two compare
            // equal.
            ResourceRegistry::shared()->add(kImageKind, bundle.name(), std::string(name), std::any(named));
            return named;
        }
    }
    return {};
}

}  // namespace

std::optional<UIImage> UIImage::named(std::string_view name, const std::shared_ptr<Bundle>& bundle) {
    static std::once_flag installed;
    // Must come before the bundle is asked; a thread arriving during the installation waits for
    // it.
    std::call_once(installed, [] { Bundle::setImageLoader(loadBundleImage); });
    std::shared_ptr<Bundle> source = bundle ? bundle : Bundle::main();
    if (!source) {
        return std::nullopt;
    }
    std::any found = source->image(name);
    // The pointer form of any_cast gives null, not an exception, for the empty std::any of a
    // failed look-up.
    if (const UIImage* image = std::any_cast<UIImage>(&found)) {
        return *image;
    }
    return std::nullopt;
}

}  // namespace pf
