/*
 * Decides which addresses the HTTP client may load and words the reason when it refuses one. One
 * rule, mayGo, judges a request's own address and each redirect alike, and the other functions ask
 * it again to check that an address they propose would be let through. For a request, refusalOf
 * works out a structured refusal and refusedAddressError turns it into a sentence. For a redirect,
 * redirectRefusalOf does both, giving a clause that the client completes. Nothing is kept between
 * calls: the results follow from the address and the policy passed in.
 */
#include "platform/net/HttpPolicy.hpp"

#include <curl/curl.h>

#include <algorithm>

#include "platform/values/Url.hpp"

namespace pf {

namespace {

// The host of an address as it is written in one: an IPv6 host in brackets.
std::string writtenHost(std::string_view host) {
    // A host is held apart from its port, so a colon in it can only mean IPv6. "::1" becomes
    // "[::1]", without which a port written after it could not be told from the address; a host
    // already in brackets is not wrapped twice.
    if (host.find(':') != std::string_view::npos && !host.starts_with('[')) {
        return "[" + std::string(host) + "]";
    }
    return std::string(host);
}

// "it holds …", "its query holds …": what a reading that readers read otherwise found, and where.
std::string holdsClause(const HttpUrlReading& reading) {
    // The section is named only for what comes after the host. A finding in the authority takes
    // the general wording below, as does a section without a case.
    switch (reading.refusedIn) {
        case UrlSection::path:
            return "its path holds " + reading.why;
        case UrlSection::query:
            return "its query holds " + reading.why;
        case UrlSection::fragment:
            return "its fragment holds " + reading.why;
        case UrlSection::authority:
            break;
    }
    return "it holds " + reading.why;
}

// Why the client does not load the address `parts` read as a request's own, none when it does.
std::optional<AddressRefusal> refusalOfParts(const UrlParts& parts, const HttpPolicy& policy) {
    // An https address leaves here whatever the policy says, so the rest deals with plain http and
    // with other schemes.
    if (mayGo(parts, std::nullopt, policy)) {
        return std::nullopt;
    }
    AddressRefusal refusal;
    refusal.parts = parts;
    if (parts.scheme != "http") {
        refusal.kind = AddressRefusal::Kind::otherScheme;
        return refusal;
    }
    // The host is already in a form the client accepts, so only the policy stands in the way: the
    // refusal carries the origin to add to it.
    if (isLoopbackHost(parts.host)) {
        refusal.kind = AddressRefusal::Kind::plainHttpNotAllowed;
        const std::string origin = plainHttpOrigin(parts.host, parts);
        refusal.originToAllow = origin;
        // Looks for an entry that means this very origin but spells its host in a form mayGo does
        // not match. Such an entry is to be corrected, not joined by a second one, so the error
        // quotes it; the first match is enough.
        for (const std::string& named : policy.insecureLoopbackOrigins) {
            const auto namedParts = httpUrlParts(named);
            if (!namedParts || namedParts->scheme != "http") {
                continue;
            }
            const auto form = inPolicyForm(*namedParts);
            // inPolicyForm gives nothing for an entry whose host is already accepted or is on
            // another machine, so only entries that need rewriting are compared here.
            if (form && form->origin() == parts.origin()) {
                refusal.originWrittenOtherwise = named;
                break;
            }
        }
        return refusal;
    }
    const auto written = inPolicyForm(parts);
    // The host is known not to be an accepted loopback form by now, so having no form to write
    // means that it is not this machine.
    if (!written) {
        refusal.kind = AddressRefusal::Kind::plainHttpElsewhere;
        return refusal;
    }
    refusal.kind = AddressRefusal::Kind::plainHttpOtherForm;
    refusal.writeInstead = written->address();
    // The rewritten address may still be closed by the policy. The origin to allow is set only
    // then, so that the error does not ask for a setting that is already there.
    if (!mayGo(*written, std::nullopt, policy)) {
        refusal.originToAllow = plainHttpOrigin(written->host, *written);
    }
    return refusal;
}

// Starts with a space because it is appended directly to an origin.
const char* const kOriginsSetting = " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)";
const char* const kPlainHttpOnlyHere =
    "plain http is loaded only from a server on this machine whose origin the policy names";

// ", and name its origin … in the HTTP client's policy (…)": what the policy must open for the
// address to write, when it opens it not already; "" when it does.
std::string originClause(const AddressRefusal& refusal) {
    if (!refusal.originToAllow) {
        return "";
    }
    if (refusal.originWrittenOtherwise) {
        return ", and name its origin " + *refusal.originToAllow + kOriginsSetting + ", which names it " +
               addressExcerpt(*refusal.originWrittenOtherwise) +
               ", a form that the client does not take for it";
    }
    return ", and name its origin " + *refusal.originToAllow + kOriginsSetting;
}

}  // namespace

// For a hop after a redirect, `from` is the request's own address, not the hop before. Plain http
// is then allowed only to that same origin, and only while the policy still lets that origin
// through as a request of its own; the inner call passes no `from`, so it recurses once at most.
// Without `from`, plain http needs a loopback host and either the general switch or a policy entry
// of the same origin.
bool mayGo(const UrlParts& to, const std::optional<UrlParts>& from, const HttpPolicy& policy) {
    if (to.scheme == "https") {
        return true;
    }
    if (from) {
        return from->origin() == to.origin() && mayGo(*from, std::nullopt, policy);
    }
    if (to.scheme != "http" || !isLoopbackHost(to.host)) {
        return false;
    }
    return policy.allowInsecureLoopback ||
           std::any_of(policy.insecureLoopbackOrigins.begin(), policy.insecureLoopbackOrigins.end(),
                       [&](const std::string& origin) {
                           // Entries are read by the same reader as addresses, so they compare by
                           // origin and not by spelling. One that does not read, or is not plain
                           // http, matches nothing.
                           const auto named = httpUrlParts(origin);
                           return named && named->scheme == "http" && named->origin() == to.origin();
                       });
}

// None has two meanings: the host is already in an accepted form, or it is not this machine. A
// caller that must tell them apart checks isLoopbackHost first, as refusalOfParts does.
std::optional<std::string> loopbackFormToWrite(std::string_view host) {
    if (isLoopbackHost(host)) {
        return std::nullopt;
    }
    const std::vector<std::string> addresses = thisMachineAddresses(host);
    if (addresses.empty()) {
        return std::nullopt;
    }
    // A name of this machine connects to both loopback addresses: it is written as the name.
    if (addresses.size() > 1) {
        return std::string("localhost");
    }
    return writtenHost(addresses.front());
}

std::optional<UrlParts> inPolicyForm(const UrlParts& parts) {
    const auto form = loopbackFormToWrite(parts.host);
    if (!form) {
        return std::nullopt;
    }
    UrlParts written = parts;
    // UrlParts holds an IPv6 host without brackets, so those added by writtenHost come off again:
    // "[::1]" has 5 characters, and the 3 from index 1 give "::1".
    written.host = form->starts_with('[') ? form->substr(1, form->size() - 2) : *form;
    // The result is quoted in errors as the address to write, so it must not carry a user name or
    // password.
    written.userInfo.reset();
    return written;
}

std::string plainHttpOrigin(std::string_view host, const UrlParts& parts) {
    return "http://" + writtenHost(host) + ":" + std::to_string(parts.portOrDefault());
}

// None means that the client loads the address. An address that was read is judged by the policy;
// otherwise the reader's own reason picks the kind, and only one that readers take differently
// goes on to a proposed spelling.
std::optional<AddressRefusal> refusalOf(std::string_view url, const HttpPolicy& policy) {
    const HttpUrlReading reading = readHttpUrl(url);
    if (reading.parts) {
        return refusalOfParts(*reading.parts, policy);
    }
    AddressRefusal refusal;
    switch (reading.refusal) {
        case UrlRefusal::notHttp:
            refusal.kind =
                reading.scheme ? AddressRefusal::Kind::otherScheme : AddressRefusal::Kind::notAbsolute;
            return refusal;
        case UrlRefusal::unreadable:
            refusal.kind = AddressRefusal::Kind::unreadable;
            return refusal;
        case UrlRefusal::readsOtherwise:
            break;
    }
    refusal.kind = AddressRefusal::Kind::readsOtherwise;
    refusal.holds = holdsClause(reading);
    refusal.escapedAfterPath = reading.escapedAfterPath;
    // With no escaped spelling to offer, the refusal gives the reason alone, and the error then
    // leaves out its "Write it" sentence.
    if (!reading.escaped) {
        return refusal;
    }
    // The address escaped is judged as any other: its plain http may need another form, an
    // origin of its own, or https.
    UrlParts escaped = *reading.escaped;
    escaped.userInfo.reset();
    const auto further = refusalOfParts(escaped, policy);
    // Escaping alone would lead to a second refusal, for plain http to another machine, so the
    // proposal changes to https as well. This has to come before the address is written out below.
    if (further && further->kind == AddressRefusal::Kind::plainHttpElsewhere) {
        escaped.scheme = "https";
        refusal.httpsInstead = true;
    }
    // A form proposed by the second judgement wins, since it already includes the escaping;
    // otherwise the escaped address is used, with https if it was just switched.
    refusal.writeInstead = further && further->writeInstead ? *further->writeInstead : escaped.address();
    if (further) {
        refusal.originToAllow = further->originToAllow;
        refusal.originWrittenOtherwise = further->originWrittenOtherwise;
    }
    return refusal;
}

// Relies on the fields that refusalOf fills for each kind, with a fallback where an optional one
// is empty. An address that readers take differently gets a code of its own, so callers can tell
// it from the other refusals.
Error refusedAddressError(std::string_view url, const AddressRefusal& refusal) {
    using Kind = AddressRefusal::Kind;
    const std::string shown = addressExcerpt(url);
    const std::string notHttps = "Only https addresses are loaded. The address " + shown;
    switch (refusal.kind) {
        case Kind::readsOtherwise: {
            std::string line = "The address " + shown + " is not loaded: " + refusal.holds + ".";
            if (refusal.writeInstead) {
                line += " Write it " + addressExcerpt(*refusal.writeInstead);
                // The excerpt leaves out the query and fragment, so a change needed there would
                // not show in the quoted address and is described in words.
                if (refusal.escapedAfterPath) {
                    line +=
                        " with its query and fragment, which are not quoted here, each such character "
                        "written as \"%XX\" (a space as %20)";
                }
                if (refusal.httpsInstead) {
                    line += std::string(", with https (") + kPlainHttpOnlyHere + ")";
                }
                line += originClause(refusal) + ".";
            }
            return Error{kNetErrorDomain, CURLE_URL_MALFORMAT, line};
        }
        case Kind::unreadable:
            return Error{kNetErrorDomain, 1,
                         "The address " + shown +
                             " is not loaded: it cannot be read as an address (a host, and a port "
                             "of 1 to 65535)."};
        case Kind::notAbsolute:
        case Kind::otherScheme:
            return Error{kNetErrorDomain, 1, notHttps + " is not an http(s) address."};
        case Kind::plainHttpElsewhere: {
            // The form to write: the same address with https, without its user info, as lines
            // quote addresses.
            std::string form = "with https";
            if (refusal.parts) {
                UrlParts https = *refusal.parts;
                https.scheme = "https";
                https.userInfo.reset();
                form = addressExcerpt(https.address()) + ", with https";
            }
            return Error{kNetErrorDomain, 1,
                         notHttps + " is plain http to another machine: write it " + form + " (" +
                             kPlainHttpOnlyHere + ")."};
        }
        case Kind::plainHttpOtherForm:
            return Error{kNetErrorDomain, 1,
                         notHttps +
                             " names this machine in a form that the client does not take for it: write it " +
                             addressExcerpt(refusal.writeInstead.value_or("")) + originClause(refusal) + "."};
        case Kind::plainHttpNotAllowed:
            // The policy already names this origin, only in a form that does not match, so the
            // advice is to correct that entry.
            if (refusal.originWrittenOtherwise) {
                return Error{kNetErrorDomain, 1,
                             notHttps + " is plain http to this machine, whose origin the policy names as " +
                                 addressExcerpt(*refusal.originWrittenOtherwise) +
                                 ", a form that the client does not take for it: name it " +
                                 refusal.originToAllow.value_or("") + " there."};
            }
            return Error{kNetErrorDomain, 1,
                         notHttps + " is plain http to this machine: name its origin " +
                             refusal.originToAllow.value_or("") + kOriginsSetting +
                             ", or write it with https."};
    }
    return Error{kNetErrorDomain, 1, notHttps + " is not loaded."};
}

// The clause has neither a subject nor a final full stop, because Journey::refuse puts "The answer
// (status …)" before it and "." after it. The code matters too: Journey::answered reports
// CURLE_URL_MALFORMAT before it checks the redirect limit, and the other code only after. None is
// returned only when reading.parts is set, which the caller depends on.
std::optional<RedirectRefusal> redirectRefusalOf(std::string_view location, const HttpUrlReading& reading,
                                                 const UrlParts& own, const HttpPolicy& policy) {
    // The redirect the client follows to the same place, as a clause: none when there is none.
    const auto followedInstead = [&](const UrlParts& to, bool escapedAfterPath) -> std::string {
        std::optional<UrlParts> target = to;
        // Tries the address as given, then in the policy's form, then with https. Whatever comes
        // out is judged again below, so the clause never proposes a redirect that would itself be
        // refused.
        if (!mayGo(*target, own, policy)) {
            target = inPolicyForm(to);
        }
        bool https = false;
        if (!target && to.scheme == "http" && !reachesThisMachine(to.host)) {
            // Plain http to another machine is followed written with https.
            target = to;
            target->scheme = "https";
            https = true;
        }
        if (!target || !mayGo(*target, own, policy)) {
            return "";
        }
        return ": a redirect to " + addressExcerpt(target->address()) +
               (escapedAfterPath ? " (with its query and fragment, which are not quoted here, each such "
                                   "character written as \"%XX\", a space as %20)"
                                 : "") +
               (https ? ", written with https (a redirect from plain http is followed to that same server "
                        "alone), is followed"
                      : ", the same place written as the client takes it, is followed");
    };
    const std::string notFollowed =
        "redirects to " + addressExcerpt(reading.parts ? reading.parts->address() : std::string(location)) +
        ", and that redirect is not followed: ";
    if (reading.refusal == UrlRefusal::readsOtherwise) {
        return RedirectRefusal{
            CURLE_URL_MALFORMAT,
            notFollowed + "its address holds " + reading.why +
                (reading.escaped ? followedInstead(*reading.escaped, reading.escapedAfterPath)
                                 : std::string())};
    }
    if (reading.refusal == UrlRefusal::unreadable) {
        return RedirectRefusal{CURLE_URL_MALFORMAT, notFollowed + "its address cannot be read"};
    }
    // An address of another scheme is judged as any other: refused.
    if (reading.parts && mayGo(*reading.parts, own, policy)) {
        return std::nullopt;
    }
    if (reading.parts && reading.parts->scheme == "http") {
        // Reached when the redirect returns to the request's own plain-http origin under another
        // name for this machine. The rewritten form must pass mayGo, or the general refusal below
        // applies.
        if (const auto written = inPolicyForm(*reading.parts); written && mayGo(*written, own, policy)) {
            return RedirectRefusal{CURLE_UNSUPPORTED_PROTOCOL,
                                   notFollowed + "its host " + reading.parts->host +
                                       " is this machine written in a form that the client does not take "
                                       "for it" +
                                       followedInstead(*written, false)};
        }
    }
    // What is left is another scheme, or plain http to anywhere but the request's own allowed
    // origin, including another port on the same host.
    return RedirectRefusal{
        CURLE_UNSUPPORTED_PROTOCOL,
        notFollowed +
            "a redirect is followed to an https address only, or, from a plain-http server "
            "on this machine that the client allows, to that same server"};
}

}  // namespace pf
