// Url: a URI reference (RFC 3986), absolute ("https://host/path?q#f") or relative ("a/b",
// "/x", "?q", "#f").
//
// `parse` takes the text exactly as given (no trimming) and refuses anything that is not a
// URI reference: the empty text, spaces, non-ASCII characters, a bad percent escape, a bad
// host or port. `absoluteString` gives back the original text unchanged.
//
// Outside URLs (documents, imports, servers) are fetched, loaded or opened only when
// `isHttpOrHttps()`. A plain value: copy it freely, no thread affinity.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Result.hpp"

namespace pf {

class Url {
public:
    static std::optional<Url> parse(std::string_view text);
    // A file URL ("file:///tmp/a%20b") for a path; a relative path is taken from the current
    // directory. Characters outside the path alphabet are percent-encoded. Fails (domain
    // pf::kFileErrorDomain) for a relative path while the current directory cannot be read,
    // for instance once it has been removed.
    static Result<Url> fileURL(std::string_view path);

    const std::string& absoluteString() const { return m_text; }

    // The scheme as written ("HTTPS"), none for a relative reference.
    const std::optional<std::string>& scheme() const { return m_scheme; }
    // The host without brackets for IP literals, percent-decoded otherwise; none when there
    // is no authority or the host is empty.
    std::optional<std::string> host() const;
    // The percent-decoded path, without a trailing slash (except for "/" itself).
    std::string path() const;
    // The query and fragment as written (still percent-encoded), none when absent.
    const std::optional<std::string>& query() const { return m_query; }
    const std::optional<std::string>& fragment() const { return m_fragment; }

    bool hasAuthority() const { return m_authority.has_value(); }
    // The authority as written ("user@host:8080"), none without "//".
    const std::optional<std::string>& authority() const { return m_authority; }
    // The path as written (still percent-encoded).
    const std::string& encodedPath() const { return m_path; }

    // True when the scheme is http or https, in any case.
    bool isHttpOrHttps() const;

    friend bool operator==(const Url& a, const Url& b) { return a.m_text == b.m_text; }

private:
    Url() = default;

    std::string m_text;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority;
    std::string m_host;
    bool m_hostIsLiteral = false;
    std::string m_path;
    std::optional<std::string> m_query;
    std::optional<std::string> m_fragment;
};

// The characters of an address that error texts and log lines show at most.
inline constexpr std::size_t kAddressShownLength = 200;

// `s` with each "%XX" escape (two hexadecimal digits) decoded to its byte; every other character,
// a lone '%' included, as written.
std::string percentDecode(std::string_view s);
// `text` with each byte for which `escaped` holds written as "%XX" (upper-case hexadecimal digits),
// every other as it is.
std::string percentEscaped(std::string_view text, bool (*escaped)(unsigned char byte));

// An address as error texts and log lines quote it: without its user info, its query and its
// fragment, the parts where a pre-signed download address or a careless host carries a secret
// (a signature, a token, a password), as an excerpt (see Excerpt.hpp) of at most `maxLength`
// characters: "https://user:pw@host:8443/a/b.json?X-Sig=1#f" reads "https://host:8443/a/b.json".
// The user info is left out whatever form the address takes, read as libcurl would read it:
// - after "//" ("https://", "//", "://"): everything up to the last "@" of the authority, or of
//   the text when it is not a URI reference;
// - after a web scheme written with one slash or none ("https:/user:pw@host/a" reads
//   "https:/host/a"), a scheme that one slash follows ("file:/u:pw@host/a" reads "file:/host/a"),
//   or the slashes of an authority that names no host, which a lenient reader takes for the
//   host's ("https:///user:pw@host/a" reads "https:///host/a"): everything up to the last "@";
// - otherwise, without "//" and without a scheme that a reader takes as one, the first segment
//   (up to the first slash) up to its last "@", which a reader takes for user info before a host:
//   "admin:s3cret@host/a" reads "host/a", "admin:pw@[::1]:8080/a" reads "[::1]:8080/a" and
//   "mailto:a@b" reads "b".
// Any text is taken, also one that is not a URI reference; everything from the first "?" or "#"
// after the user info is left out too. A character that shows nothing or a plain space (U+2060,
// U+200B, U+00A0…) is written as "\u2060", so that "local\u2060host" does not read as
// "localhost". Every message that quotes an address from outside data
// or from the host (a download, a picture, a server) quotes it through this function. Any
// thread.
std::string addressExcerpt(std::string_view address, std::size_t maxLength = kAddressShownLength);

}  // namespace pf
