#include "Merrow/botlib/ServerRequestText.hpp"

#include <cctype>

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/Url.hpp"

namespace {

std::string byteCount(std::size_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

namespace ov {

AnswerHead headOf(const pf::HttpResponse& response) {
    return {response.status, response.redirectedTo};
}

AnswerHead headOf(const std::optional<pf::HttpResponse>& response) {
    return response ? headOf(*response) : AnswerHead();
}

bool isBlank(std::string_view body) {
    // Most bodies show a character other than ASCII white space first: they are not copied.
    const std::size_t shown = body.find_first_not_of(" \t\n\r\f\v");
    if (shown == std::string_view::npos) {
        return true;
    }
    const auto first = static_cast<unsigned char>(body[shown]);
    return first >= 0x80 && pf::isValidUtf8(body) &&
           pf::text::trimmingWhitespaceAndNewlines(body.substr(shown)).empty();
}

std::string bodyCame(std::string_view body) {
    if (body.empty()) {
        return "no body";
    }
    if (isBlank(body)) {
        return "a body of white space only (" + byteCount(body.size()) + ")";
    }
    if (!pf::isValidUtf8(body)) {
        return "a body that is not UTF-8 text (" + byteCount(body.size()) + ")";
    }
    return "the body " + pf::quotedExcerpt(body);
}

std::string answeredText(const ServerRequest& request, const AnswerHead& head, const std::string& came,
                         std::string_view start) {
    std::string with;
    if (head.redirectedTo) {
        with = "a redirect to " + pf::addressExcerpt(*head.redirectedTo) + ", which answered with ";
    }
    if (head.status) {
        with += "status " + std::to_string(*head.status) + " and ";
    }
    std::string sentence =
        request.who + " answered " + request.request + " with " + with + came + ": " + request.advice + ".";
    return start.empty() ? sentence : std::string(start) + " " + sentence;
}

std::string transferText(const ServerRequest& request, const pf::Error& failure) {
    std::string why = failure.localizedDescription;
    // Told after a colon: a first word that is not a name ("The request timed out…") reads in lower case.
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
        !std::isupper(static_cast<unsigned char>(why[1]))) {
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    why = pf::asSentence(std::move(why));
    std::string advice = request.advice;
    if (!advice.empty()) {
        advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
    }
    return request.who + " did not answer " + request.request + " as asked: " + why + " " + advice + ".";
}

std::string notLoadedText(std::string_view server, const std::string& address, std::string_view what,
                          std::string_view setter) {
    const std::string name(server);
    return "Only https addresses are loaded. The " + name + "'s address " + pf::addressExcerpt(address) +
           " is not one, so " + std::string(what) + " is not sent: give the " + name +
           " an https address with " + std::string(setter) +
           ", or, for a server on this machine, allow its plain-http origin in the HTTP client's policy "
           "(pf::HttpPolicy::insecureLoopbackOrigins).";
}

}  // namespace ov
