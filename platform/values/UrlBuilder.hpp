// UrlBuilder: makes a Url from a base and pieces that may come from outside (bot-server
// parameters, typed uuids, social account names).
//
// Every appended path segment, query name and query value is percent-encoded down to the
// unreserved characters (letters, digits, '-', '.', '_', '~'), so no piece can add a path
// level, a query item or a fragment: "a/b&c=d" stays one piece. The base keeps its own query
// (new items follow it after '&') and its fragment.
//
// A plain value used by one thread at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/values/Url.hpp"

namespace pf {

class UrlBuilder {
public:
    explicit UrlBuilder(Url base) : m_base(std::move(base)) {}

    // Adds one path level: the base path, a '/' when it does not end with one, and the
    // encoded segment.
    UrlBuilder& appendPathSegment(std::string_view segment);
    // Adds "name=value" to the query, both encoded.
    UrlBuilder& addQueryItem(std::string_view name, std::string_view value);

    Url build() const;

    // The percent-encoded form of a piece: every byte outside the unreserved characters
    // becomes "%XX" (upper-case hex), so a UTF-8 text is encoded byte by byte.
    static std::string percentEncoded(std::string_view piece);

private:
    Url m_base;
    std::vector<std::string> m_segments;
    std::vector<std::string> m_queryItems;
};

}  // namespace pf
