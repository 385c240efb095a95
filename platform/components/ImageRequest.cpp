/*
 * Builds image requests and derives the text key that tells their results apart.
 */
#include "platform/components/ImageRequest.hpp"

#include <sstream>

namespace pf {

ImageRequest::ImageRequest(HttpRequest urlRequest) : m_urlRequest(std::move(urlRequest)) {}

ImageRequest::ImageRequest(HttpRequest urlRequest, Size pixelSize, UIViewContentMode contentMode,
                           bool upscale)
    : m_urlRequest(std::move(urlRequest)), m_resize(Resize{pixelSize, contentMode, upscale}) {}

ImageRequest ImageRequest::fromUrl(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return ImageRequest(std::move(request));
}

void ImageRequest::addProcessor(std::string key,
                                std::function<std::optional<UIImage>(const UIImage&)> process) {
    m_processors.push_back({std::move(key), std::move(process)});
}

std::string ImageRequest::cacheKey() const {
    std::ostringstream key;
    key << m_urlRequest.fullUrl();
    if (m_resize) {
        // A 100 by 50 resize without upscaling adds a line starting "100x50," and ending in 0; a
        // request without a resize adds no such line.
        key << "\n"
            << m_resize->pixelSize.width << "x" << m_resize->pixelSize.height << ","
            << static_cast<int>(m_resize->contentMode) << "," << m_resize->upscale;
    }
    // Only the names and their order enter the key, not the functions, so steps that do different
    // work need different names.
    for (const auto& step : m_processors) {
        key << "\n" << step.key;
    }
    return key.str();
}

}  // namespace pf
