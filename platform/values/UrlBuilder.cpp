/*
 * Pieces are percent-encoded as they are added and kept, in order, in two lists. build joins them
 * with the base's own parts, as scheme, authority, path, query and fragment, then parses the
 * joined text into a new Url. It changes nothing in the builder, so more pieces can be added after
 * it and build called again.
 */
#include "platform/values/UrlBuilder.hpp"

#include "platform/runtime/Error.hpp"

namespace pf {

std::string UrlBuilder::percentEncoded(std::string_view piece) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(piece.size());
    for (char c : piece) {
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += c;
        } else {
            // A plain char may be signed, so a byte such as 0xC3 could be negative and index
            // before kHex. As unsigned it gives 12 and 3, written "%C3".
            auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

UrlBuilder& UrlBuilder::appendPathSegment(std::string_view segment) {
    m_segments.push_back(percentEncoded(segment));
    return *this;
}

UrlBuilder& UrlBuilder::addQueryItem(std::string_view name, std::string_view value) {
    m_queryItems.push_back(percentEncoded(name) + "=" + percentEncoded(value));
    return *this;
}

Url UrlBuilder::build() const {
    std::string text;
    if (m_base.scheme()) {
        text += *m_base.scheme() + ":";
    }
    if (m_base.authority()) {
        text += "//" + *m_base.authority();
    }
    std::string path = m_base.encodedPath();
    for (const auto& segment : m_segments) {
        if (path.empty() ? m_base.hasAuthority() : path.back() != '/') {
            path += '/';
        }
        path += segment;
    }
    text += path;

    std::string query = m_base.query().value_or("");
    for (const auto& item : m_queryItems) {
        if (!query.empty()) {
            query += '&';
        }
        query += item;
    }
    // Presence decides here, not content, so a base whose query is present but empty keeps its
    // "?".
    if (m_base.query() || !m_queryItems.empty()) {
        text += "?" + query;
    }
    if (m_base.fragment()) {
        text += "#" + *m_base.fragment();
    }
    auto url = Url::parse(text);
    if (!url) {
        fatal("UrlBuilder made a text that is not a URL: " + text);
    }
    return *std::move(url);
}

}  // namespace pf
