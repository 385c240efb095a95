// Feeds arbitrary text to the URL parser, as addresses from bot documents, imports and
// servers reach it. A parsed URL must give its text back unchanged, parse again to the same
// parts, and hold only what a URI reference may hold; its accessors must all answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/values/Url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto url = pf::Url::parse(text);
    if (!url) {
        return 0;
    }
    if (url->absoluteString() != text || text.empty()) {
        std::abort();
    }
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7f) {
            std::abort();  // spaces, controls and non-ASCII are refused
        }
    }
    auto again = pf::Url::parse(url->absoluteString());
    if (!again || again->scheme() != url->scheme() || again->authority() != url->authority() ||
        again->encodedPath() != url->encodedPath() || again->query() != url->query() ||
        again->fragment() != url->fragment() || again->host() != url->host() ||
        again->path() != url->path()) {
        std::abort();
    }
    if (url->isHttpOrHttps() && !url->scheme()) {
        std::abort();
    }
    return 0;
}
