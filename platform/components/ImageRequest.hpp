// What the image pipeline is asked to load: the URL request (with its cache policy and
// timeout), an optional resize to a target size in pixels, and processing steps, each keyed
// by a name that enters the cache key. Plain value; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/net/HttpTypes.hpp"

namespace pf {

class ImageRequest {
public:
    struct Resize {
        // Pixels, not points.
        Size pixelSize;
        // scaleAspectFit or scaleAspectFill; other modes fit.
        UIViewContentMode contentMode = UIViewContentMode::scaleAspectFit;
        bool upscale = false;
    };
    struct Processing {
        std::string key;
        // None drops the image: the load fails.
        std::function<std::optional<UIImage>(const UIImage&)> process;
    };

    explicit ImageRequest(HttpRequest urlRequest);
    // With a resize to `pixelSize`.
    ImageRequest(HttpRequest urlRequest, Size pixelSize, UIViewContentMode contentMode, bool upscale);
    // A plain GET of `url` with the default request settings.
    static ImageRequest fromUrl(std::string url);

    const HttpRequest& urlRequest() const { return m_urlRequest; }
    const std::optional<Resize>& resize() const { return m_resize; }
    const std::vector<Processing>& processors() const { return m_processors; }
    // Appends a processing step; steps run in order after the resize.
    void addProcessor(std::string key, std::function<std::optional<UIImage>(const UIImage&)> process);

    // The URL, the resize and the processing keys: equal keys give the same image.
    std::string cacheKey() const;

private:
    HttpRequest m_urlRequest;
    std::optional<Resize> m_resize;
    std::vector<Processing> m_processors;
};

}  // namespace pf
