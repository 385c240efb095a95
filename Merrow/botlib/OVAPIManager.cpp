#include "Merrow/botlib/OVAPIManager.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botlib/OVBotValidatorServices.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botlib/ServerRequestText.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/net/TargetProvider.hpp"
#include "platform/net/URLSession.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/OffLoopWork.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Url.hpp"

namespace {

constexpr const char* kInvalidJson = "Invalid JSON.";
constexpr const char* kUnknownError = "An unknown error occurred!";
// What a bot's id may hold: it names the bot's files and its conversations' pins.
constexpr const char* kIdRule =
    "An id holds 1 to 128 of the characters A-Z, a-z, 0-9, '.', '_' and '-', and is neither \".\" nor "
    "\"..\".";

// Checks that run on threads nobody joins hand their results to the main loop only while the
// process is not exiting: once the exit hook has run, the main loop may be taken down at any
// moment, so a check that ends later posts nothing. Never destroyed, so that it outlives them.
struct CheckThreads {
    std::mutex mutex;
    bool exiting = false;
};

CheckThreads& checkThreads() {
    static auto* threads = new CheckThreads;
    return *threads;
}

void markChecksExiting() {
    CheckThreads& threads = checkThreads();
    std::lock_guard lock(threads.mutex);
    threads.exiting = true;
}

// Registered after the main loop exists, so that it runs before the loop is taken down.
void hookChecksToExit() {
    pf::MainLoop::shared();
    static const bool hooked = std::atexit(&markChecksExiting) == 0;
    (void)hooked;
}

void postUnlessExiting(pf::MainLoop::Closure fn) {
    CheckThreads& threads = checkThreads();
    std::lock_guard lock(threads.mutex);
    if (!threads.exiting) {
        pf::post(std::move(fn));
    }
}

// Every failure of the update check, the list and a bot file's download is told in one sentence
// (ServerRequestText.hpp), after the text the caller has always given, if any.
using ov::AnswerHead;
using ov::bodyCame;
using ov::headOf;
using ov::isBlank;
using ov::ServerRequest;

constexpr const char* kBotRequestName = "its update check (/bot)";
constexpr const char* kBotAnswerAdvice =
    "a bot server answers it with a status in 200…299 and a JSON object, {\"url\": \"<address of the bot "
    "file>\"} when it holds a newer build or {} when it does not";
constexpr const char* kLatestBotsRequestName = "its list of bots (/allLatestBots)";
constexpr const char* kLatestBotsAnswerAdvice =
    "a bot server answers it with a status in 200…299 and the JSON object {\"bots\": [...]} with an object "
    "for each bot";
constexpr const char* kBotFileAdvice =
    "the \"url\" of a bot server's update check names a bot document that it serves with a status in "
    "200…299";

// One of the bot server's requests; `server` is its configured address (empty: none named).
ServerRequest atBotServer(const std::string& server, const char* request, const char* advice) {
    return {"The bot server" + (server.empty() ? "" : " " + pf::addressExcerpt(server)), request, advice};
}
ServerRequest botRequest(const std::string& server = {}) {
    return atBotServer(server, kBotRequestName, kBotAnswerAdvice);
}
ServerRequest latestBotsRequest(const std::string& server = {}) {
    return atBotServer(server, kLatestBotsRequestName, kLatestBotsAnswerAdvice);
}
ServerRequest botFileRequest(const std::string& botUuid, const std::string& url) {
    return {"The address " + pf::addressExcerpt(url),
            "the download of the bot file for " + pf::quotedExcerpt(botUuid), kBotFileAdvice};
}

// "<who> answered <request> with …: <advice>." as an error of the framework.
pf::Error answeredError(const ServerRequest& request, const AnswerHead& head, const std::string& came,
                        std::string_view start = {}) {
    return ov::localizedError(ov::answeredText(request, head, came, start));
}

// "<who> did not answer <request> as asked: …". The failure's domain and code stay: they tell a
// host that the network failed, and how.
pf::Error transferError(const ServerRequest& request, const pf::Error& failure) {
    return pf::Error{failure.domain, failure.code, ov::transferText(request, failure)};
}

// The error of a bot server answer that cannot be taken: what came, from which server, with which
// status and from where a redirect led (when they are known), and what a bot server answers
// instead, after the words such an answer's error has always started with, if any (`start`, such
// as "Invalid JSON.").
pf::Error answerError(const ServerRequest& request, std::string_view body, const AnswerHead& head,
                      std::string_view start = {}) {
    return answeredError(request, head, bodyCame(body), start);
}

// The error of a "/bot" answer that is not a JSON object. One that is no UTF-8 text reads
// "Invalid JSON." first, as it always has.
pf::Error notAnObjectError(const ServerRequest& request, std::string_view body, const AnswerHead& head) {
    const bool blank = isBlank(body);
    return answerError(request, body, head, !blank && !pf::isValidUtf8(body) ? kInvalidJson : "");
}

// How the messages about a downloaded bot file name it: its address without the query, fragment
// and user info, where a pre-signed address carries its signature, and where the redirects its
// address answered with led, when the file came from there.
std::string downloadSource(const std::string& botUuid, const std::string& url,
                           const std::optional<std::string>& redirectedTo) {
    return "The bot file downloaded for " + pf::quotedExcerpt(botUuid) + " from " + pf::addressExcerpt(url) +
           (redirectedTo ? " through a redirect to " + pf::addressExcerpt(*redirectedTo) : std::string());
}

// The bot server's request as the HTTP client is handed it, for telling what its hops carried.
pf::HttpRequest sentRequest(const OVBotValidatorServices& service) {
    pf::HttpRequest request;
    request.url = service.baseURL() + service.path();
    request.headers = service.headers();
    return request;
}

// Where the host set the bot server's address, as a line that tells how to mend it names it.
std::string urlSetter() {
    return OVBotServerSettings::shared()->urlFromEnvironment()
               ? std::string("the environment variable ") + OVBotServerSettings::kUrlEnvironmentVariable
               : std::string("OVBotServerSettings::shared()->setUrl()");
}

// What one of the bot server's own requests carried as it was sent, which a bot file's download, a
// plain GET, does not: the token (and whether the host set it through the environment) and the user
// name and password written in the bot server's address. Taken when the request is sent and told
// with its answer, whatever the settings are by then.
struct BotServerCredentials {
    bool token = false;
    bool tokenFromEnvironment = false;
    bool userInfo = false;
};

// What `sent`, the bot server's request as the HTTP client is handed it now, carries.
BotServerCredentials carriedBy(const pf::HttpRequest& sent) {
    const auto parts = pf::httpUrlParts(sent.url);
    return {sent.header("Authorization").has_value(), OVBotServerSettings::shared()->tokenFromEnvironment(),
            parts && parts->userInfo};
}

// The token a request carried, named by where the host had set it.
std::string tokenSet(const BotServerCredentials& carried) {
    return carried.tokenFromEnvironment
               ? std::string("the token of the environment variable ") +
                     OVBotServerSettings::kTokenEnvironmentVariable
               : std::string("the token set with OVBotServerSettings::shared()->setToken()");
}

// Which credentials the hop that answered carried, told after the answer of a server that refused
// them (status 401 or 403), so that the right one is mended: the token as "Authorization: Bearer
// …", the user name and password of the address the hop went to (the HTTP client sends them as
// "Authorization: Basic …" when the request has no Authorization header), or none, as the client
// tells (pf::HttpResponse::credentials). Both go to the request's own origin only: when a redirect
// led the request to another one, the note says they stayed behind, and where to send the request
// instead; what was left out is said with why (the user name and password of an address whose
// request carries the token). `sent` is the request as it was made (its address with the user
// info) and `carried` what it carried then; `fileOf`, set for a bot file's download, says what the
// bot server's own request carried, which the download does not.
std::string credentialsNote(const pf::HttpRequest& sent, const pf::HttpResponse& response,
                            const BotServerCredentials& carried,
                            std::optional<BotServerCredentials> fileOf = std::nullopt) {
    const bool botServer = !fileOf;
    if (response.credentials == pf::HttpCredentials::requestHeader) {
        const std::string leftOut =
            carried.userInfo
                ? "; the user name and password written in the bot server's address were left out: a "
                  "request that carries a token sends no \"Authorization: Basic …\", so a server "
                  "that takes them is given no token"
                : "";
        return " (the request carried " + tokenSet(carried) + " as \"Authorization: Bearer …\"" + leftOut +
               ")";
    }
    const bool token = sent.header("Authorization").has_value();
    const auto own = pf::httpUrlParts(sent.fullUrl());
    const bool userInfo = own && own->userInfo;
    // The first origin other than the request's own that a redirect led it to: from there on, no
    // hop carries what belongs to the request's own origin.
    std::optional<std::string> elsewhere;
    for (const pf::HttpRedirect& redirect : response.redirects) {
        const auto origin = pf::httpOrigin(redirect.to);
        if (own && origin && *origin != own->origin()) {
            elsewhere = origin;
            break;
        }
    }
    if (response.credentials == pf::HttpCredentials::addressUserInfo) {
        return " (the request carried the user name and password written in the address it went to as "
               "\"Authorization: Basic …\"" +
               std::string(token && elsewhere ? "; the token goes to the bot server's own origin only" : "") +
               ")";
    }
    if ((token || userInfo) && elsewhere) {
        const std::string what = token && userInfo
                                     ? "the token and the user name and password of its address go"
                                 : token ? "the token goes"
                                         : "the user name and password written in its address go";
        const std::string owner = botServer ? "the bot server's" : "the address's";
        const auto last = response.redirectedTo ? pf::httpOrigin(*response.redirectedTo) : std::nullopt;
        std::string remedy;
        if (last && *last != own->origin()) {
            // The origin the redirect leads to, written with the user info its address needs.
            std::string there = *last;
            if (userInfo) {
                there.insert(there.find("://") + 3, "user:password@");
            }
            remedy = botServer ? "; to send them there, give the bot server the address " + there + " with " +
                                     urlSetter()
                               : "; to send them there, the bot server names the file at " + there;
        } else {
            remedy = "; a server answers at its own origin, without a redirect through another";
        }
        return " (the request carried no credentials: " + what + " to " + owner + " own origin only, and a " +
               "redirect led the request to " + *elsewhere + remedy + ")";
    }
    if (fileOf) {
        const std::string without =
            fileOf->token && fileOf->userInfo
                ? "the bot server's token or the user name and password of its address"
            : fileOf->userInfo ? "the user name and password of the bot server's address"
            : fileOf->token    ? "the bot server's token"
                               : "credentials";
        return " (the request carried no credentials: a bot file is downloaded with a plain GET, without " +
               without +
               "; a bot server names a file that it serves without credentials, or writes the user name and "
               "password into the file's address, https://user:password@host/…)";
    }
    return " (the request carried no token: none is set with OVBotServerSettings::shared()->setToken() or "
           "MERROW_BOT_SERVER_TOKEN)";
}

// The limits the bot server's answers are parsed with: a bare value is a JSON text too.
pf::JsonLimits answerLimits() {
    pf::JsonLimits limits;
    limits.allowFragments = true;
    return limits;
}

// The bot server's answer to `request` (handed to the client as `sent`) when it came within
// 200…299 with a body that shows something; otherwise none, with the error that says what came set
// on `source`.
template <class T>
const pf::HttpResponse* successfulAnswer(const pf::HttpOutcome& outcome, const ServerRequest& request,
                                         const pf::HttpRequest& sent, const BotServerCredentials& carried,
                                         pf::TaskCompletionSource<T>& source) {
    if (!outcome.ok()) {
        source.setError(transferError(request, outcome.error()));
        return nullptr;
    }
    const pf::HttpResponse& response = outcome.value();
    if (isBlank(response.body) || !response.isSuccess()) {
        std::string came = bodyCame(response.body);
        // A refusal of the request's authorisation: which credentials it carried tells what to mend.
        if (response.status == 401 || response.status == 403) {
            came += credentialsNote(sent, response, carried);
        }
        source.setError(answeredError(request, headOf(response), came));
        return nullptr;
    }
    return &response;
}

// The error of a request to the bot server at `server` that is not sent: no address is
// configured, or the client does not load that address.
std::optional<pf::Error> unsentError(const pf::HttpClient& client, const std::string& server,
                                     const std::string& path, const std::string& requestName) {
    if (server.empty()) {
        return ov::localizedError(
            "No bot server is configured, so " + requestName +
            " is not sent: set the bot server's address with OVBotServerSettings::shared()->setUrl(\"https://"
            "host:port\") and its token with setToken(), or with the environment variables "
            "MERROW_BOT_SERVER_URL and MERROW_BOT_SERVER_TOKEN.");
    }
    // The configured address is judged as the client judges what it sends (the address with the
    // path), and said as configured, where the remedy is written.
    const pf::HttpPolicy policy = client.policy();
    auto refusal = pf::refusalOf(server, policy);
    if (!refusal) {
        refusal = pf::refusalOf(server + path, policy);
    }
    if (refusal) {
        return ov::localizedError(
            ov::notLoadedText("bot server", server, requestName, urlSetter(), *refusal));
    }
    return std::nullopt;
}

// The error of a "/bot" answer whose "url" the HTTP client does not load, by the client's own
// reason (pf::refusalOf): it is no address, or no absolute one (a path is not read against the bot
// server's address), readers would read it otherwise, or it is plain http the policy does not
// open; none when it is loaded. The "url" is quoted without its user info, query and fragment,
// where a pre-signed address carries its signature, and the advice says what the bot server
// writes instead. `redirectedTo` is where redirects had led the update
// check when that answer came from there.
std::optional<pf::Error> unfetchableUrlError(const pf::HttpClient& client, const std::string& server,
                                             const std::string& url,
                                             const std::optional<std::string>& redirectedTo) {
    using Kind = pf::AddressRefusal::Kind;
    const std::optional<pf::AddressRefusal> refusal = pf::refusalOf(url, client.policy());
    if (!refusal) {
        return std::nullopt;
    }
    const std::string shown = pf::addressExcerpt(url);
    const std::string userInfo =
        ov::keepsUserInfo(*refusal, url) ? " (with the user name and password it holds)" : "";
    const std::string allow = refusal->originToAllow
                                  ? ", and the HTTP client's policy names the origin " +
                                        *refusal->originToAllow + " (pf::HttpPolicy::insecureLoopbackOrigins)"
                                  : std::string();
    std::string came;
    std::string advice;
    const char* start = "Invalid url provided!";
    switch (refusal->kind) {
        case Kind::notAbsolute:
            // A text that no reader would take for any address (nothing, words) is said so.
            if (url.empty() || url.find_first_of(" \t\r\n") != std::string::npos) {
                came = "\"" + shown + "\", which is not an address";
                advice = kBotAnswerAdvice;
                break;
            }
            came = "\"" + shown +
                   "\", which is not an absolute address (the bot file is fetched at the address as given, "
                   "so it "
                   "names its scheme and host: https://host/…)";
            advice = kBotAnswerAdvice;
            break;
        case Kind::unreadable:
            came = "\"" + shown + "\", which cannot be read as an address (a host, and a port of 1 to 65535)";
            advice = kBotAnswerAdvice;
            break;
        case Kind::readsOtherwise:
            came = "\"" + shown + "\", which is not loaded: " + refusal->holds;
            advice = refusal->writeInstead
                         ? "a bot server writes it " + ov::addressToWrite(*refusal) + userInfo + allow
                         : std::string("a bot server writes it without that");
            break;
        case Kind::otherScheme:
        case Kind::plainHttpElsewhere:
            start = "Only https addresses are loaded.";
            came = shown +
                   ", which is not an https address (plain http is loaded only from a server on this machine "
                   "whose origin the host allows)";
            advice = kBotAnswerAdvice;
            break;
        case Kind::plainHttpOtherForm:
            start = "Only https addresses are loaded.";
            came = shown + ", whose host " + refusal->parts->host +
                   " is this machine written in a form that the HTTP client does not take for it";
            advice = "a bot server writes it " + ov::addressToWrite(*refusal) + userInfo + allow;
            break;
        case Kind::plainHttpNotAllowed:
            start = "Only https addresses are loaded.";
            came = shown +
                   ", a plain-http address on this machine whose origin the HTTP client's policy does "
                   "not name";
            advice = refusal->originWrittenOtherwise
                         ? "the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins) names it " +
                               pf::addressExcerpt(*refusal->originWrittenOtherwise) +
                               ", a form of this machine's address that the client does not take for it: "
                               "it names " +
                               refusal->originToAllow.value_or("") + ", as the address writes it"
                         : "the HTTP client's policy names the origin " +
                               refusal->originToAllow.value_or("") +
                               " (pf::HttpPolicy::insecureLoopbackOrigins), or a bot server names an https "
                               "address";
            break;
    }
    ServerRequest request = botRequest(server);
    request.advice = std::move(advice);
    return answeredError(request, {std::nullopt, redirectedTo}, "the \"url\" " + came, start);
}

// The "bots" of a list answer sorted by name, or the error that says what came ("Invalid JSON."
// first, as it always was).
pf::Result<std::vector<pf::Object>> readLatestBots(std::string_view body, const ServerRequest& request,
                                                   const AnswerHead& head) {
    if (isBlank(body)) {
        return answerError(request, body, head);
    }
    auto parsed = pf::parseJson(body, answerLimits());
    const pf::Value* bots = parsed.ok() && parsed->isObject() ? parsed->find("bots") : nullptr;
    const pf::Array* list = bots != nullptr ? bots->asArray() : nullptr;
    if (list == nullptr ||
        !std::all_of(list->begin(), list->end(), [](const pf::Value& v) { return v.isObject(); })) {
        return answerError(request, body, head, kInvalidJson);
    }
    std::vector<pf::Object> entries;
    entries.reserve(list->size());
    for (const pf::Value& entry : *list) {
        entries.push_back(*entry.asObject());
    }
    // An entry without a string "name" sorts as the empty name.
    auto nameOf = [](const pf::Object& entry) {
        auto it = entry.find("name");
        return it != entry.end() ? it->second.asString().value_or("") : std::string();
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const pf::Object& a, const pf::Object& b) { return nameOf(a) < nameOf(b); });
    return entries;
}

// The "url" of a "/bot" answer, none when it names nothing, or the error that says what came.
pf::Result<std::optional<std::string>> readBotAnswer(std::string_view body, const ServerRequest& request,
                                                     const AnswerHead& head) {
    auto parsed = pf::parseJson(body, answerLimits());
    if (!parsed.ok() || !parsed->isObject()) {
        return notAnObjectError(request, body, head);
    }
    const pf::Value* url = parsed->find("url");
    if (url == nullptr || !url->isString()) {
        return std::optional<std::string>();
    }
    return std::optional<std::string>(*url->asString());
}

}  // namespace

std::shared_ptr<OVAPIManager> OVAPIManager::shared() {
    return pf::ServiceContext::current().get<OVAPIManager>();
}

OVAPIManager::OVAPIManager(std::shared_ptr<pf::HttpClient> client) : m_client(std::move(client)) {}

std::shared_ptr<pf::HttpClient> OVAPIManager::client() const {
    return m_client ? m_client : pf::HttpClient::shared();
}

std::optional<pf::Error> OVAPIManager::send(const OVBotValidatorServices& service,
                                            const std::string& requestName,
                                            std::function<void(pf::HttpOutcome)> completion) {
    const std::string baseURL = service.baseURL();
    const std::shared_ptr<pf::HttpClient> http = client();
    if (auto unsent = unsentError(*http, baseURL, service.path(), requestName)) {
        return unsent;
    }
    // The provider is made per request: the address is a setting that the host may change.
    pf::TargetProvider(baseURL, http).request(service.target(), std::move(completion));
    return std::nullopt;
}

void OVAPIManager::downloadOrUpdateBot(const std::string& botUuid, std::optional<std::int64_t> majorVersion,
                                       Completion completion) {
    if (!OVRegisteredBots::contains(botUuid)) {
        completion(OVRegisteredBots::notRegisteredError(botUuid));
        return;
    }
    fetchBotUpdate(botUuid, majorVersion)
        .continueWith(pf::mainExecutor(), [completion = std::move(completion)](
                                              pf::Task<std::optional<Downloaded>> task) {
            if (auto error = task.error()) {
                completion(std::move(error));
                return;
            }
            // The result is none when there was nothing to download; a download has read the
            // library again when it stored its file.
            if (const std::optional<Downloaded> downloaded = task.result().value_or(std::nullopt)) {
                for (const std::string& warning :
                     OVBotImportManager::warningsOf(*downloaded->bot, downloaded->source)) {
                    ov::logUngated(pf::LogLevel::Warning, warning);
                }
            } else {
                OVBotImportManager::shared()->reloadCache();
            }
            completion(std::nullopt);
        });
}

void OVAPIManager::getAllAvailableLastestBotsInfo(BotsInfoCompletion completion) {
    fetchAllAvailableLastestBotsInfo().continueWith(
        pf::mainExecutor(), [completion = std::move(completion)](pf::Task<std::vector<pf::Object>> task) {
            if (auto error = task.error()) {
                completion(std::nullopt, std::move(error));
                return;
            }
            completion(task.result(), std::nullopt);
        });
}

pf::Result<std::vector<pf::Object>> OVAPIManager::decodeLatestBotsAnswer(std::string_view body) {
    return readLatestBots(body, latestBotsRequest(), {});
}

pf::Result<std::optional<std::string>> OVAPIManager::decodeBotAnswer(std::string_view body) {
    return readBotAnswer(body, botRequest(), {});
}

pf::Error OVAPIManager::noBuildError(const std::string& botUuid) const {
    const auto answered = m_nothingToDownload->find(botUuid);
    return answeredError(
        botRequest(BotConstants::UpgradeServer::url()),
        {std::nullopt, answered != m_nothingToDownload->end() ? answered->second : std::nullopt},
        "nothing to download (an object without a text \"url\"), while the bot library holds no build of "
        "the bot (the check said so with currentLatestBotBuild=0)",
        "No bot found for the bot uuid: " + pf::printable(botUuid) + ".");
}

pf::Task<std::vector<pf::Object>> OVAPIManager::fetchAllAvailableLastestBotsInfo() {
    pf::TaskCompletionSource<std::vector<pf::Object>> source;
    const auto service = OVBotValidatorServices::getAllLatestAvailableBots();
    const std::string server = service.baseURL();
    const pf::HttpRequest sent = sentRequest(service);
    auto answered = [request = latestBotsRequest(server), sent, carried = carriedBy(sent),
                     source](pf::HttpOutcome outcome) mutable {
        const pf::HttpResponse* answer = successfulAnswer(outcome, request, sent, carried, source);
        if (answer == nullptr) {
            return;
        }
        auto entries = readLatestBots(answer->body, request, headOf(*answer));
        if (!entries.ok()) {
            source.setError(entries.error());
            return;
        }
        source.setResult(std::move(entries.value()));
    };
    if (auto unsent = send(service, kLatestBotsRequestName, std::move(answered))) {
        source.setError(std::move(*unsent));
    }
    return source.task();
}

pf::Task<std::optional<OVAPIManager::Downloaded>> OVAPIManager::fetchBotUpdate(
    const std::string& botUuid, std::optional<std::int64_t> majorVersion) {
    pf::TaskCompletionSource<std::optional<Downloaded>> source;
    const auto service = OVBotValidatorServices::getBot(botUuid, majorVersion);
    const std::string server = service.baseURL();
    const pf::HttpRequest sent = sentRequest(service);
    auto answered = [client = client(), checks = m_checkExecutor, nothingToDownload = m_nothingToDownload,
                     sent, carried = carriedBy(sent), server, botUuid,
                     source](pf::HttpOutcome outcome) mutable {
        const ServerRequest request = botRequest(server);
        const pf::HttpResponse* answer = successfulAnswer(outcome, request, sent, carried, source);
        if (answer == nullptr) {
            return;
        }
        auto url = readBotAnswer(answer->body, request, headOf(*answer));
        if (!url.ok()) {
            source.setError(url.error());
            return;
        }
        if (!url.value()) {
            (*nothingToDownload)[botUuid] = answer->redirectedTo;
            source.setResult(std::nullopt);
            return;
        }
        // The download names what the check carried, not what the settings hold by now.
        downloadBotFile(
            client, checks, server, answer->redirectedTo, carried.token, carried.userInfo, botUuid,
            *url.value(),
            [source](std::optional<Downloaded> downloaded, std::optional<pf::Error> error) mutable {
                if (error) {
                    source.setError(std::move(*error));
                } else {
                    source.setResult(std::move(downloaded));
                }
            });
    };
    if (auto unsent = send(service, kBotRequestName, std::move(answered))) {
        source.setError(std::move(*unsent));
    }
    return source.task();
}

void OVAPIManager::downloadBotFile(const std::shared_ptr<pf::HttpClient>& client,
                                   const std::shared_ptr<pf::QueueExecutor>& checks,
                                   const std::string& server, const std::optional<std::string>& namedAt,
                                   bool serverToken, bool serverUserInfo, const std::string& botUuid,
                                   const std::string& url, DownloadCompletion completion) {
    // An address that cannot be fetched is the bot server's answer to mend.
    if (auto refused = unfetchableUrlError(*client, server, url, namedAt)) {
        completion(std::nullopt, std::move(*refused));
        return;
    }
    // The library of this service context: once it is gone (the process ends), a check that
    // finishes later stores nothing.
    std::weak_ptr<OVBotImportManager> library = OVBotImportManager::shared();
    const BotServerCredentials serverCarries{serverToken, false, serverUserInfo};
    pf::HttpRequest request;
    request.url = url;
    // A file the library would refuse to read is not received whole either.
    request.bodyLimit = OVWMBot::documentLimits().maxBytes;
    // A failure names no answer, so no address it came from: whether a redirect was followed is
    // told here, and the client's error then says where it led.
    auto redirected = std::make_shared<std::atomic<bool>>(false);
    request.onRedirected = [redirected] { redirected->store(true); };
    pf::URLSession(client).dataTask(std::move(request), [checks, library, botUuid, url, redirected,
                                                         serverCarries, completion = std::move(completion)](
                                                            std::optional<std::string> data,
                                                            std::optional<pf::HttpResponse> response,
                                                            std::optional<pf::Error> error) {
        if (error && error->domain == pf::kNetErrorDomain && error->code == pf::kHttpErrorAnswerTooLarge) {
            const std::string why =
                redirected->load() ? pf::asClause(error->localizedDescription) : "it is larger than allowed";
            completion(std::nullopt, ov::localizedError(downloadSource(botUuid, url, std::nullopt) +
                                                        " is not stored: " + why + " (" +
                                                        OVBotLibraryIndex::sizeLimitAdvice() + ")."));
            return;
        }
        if (error) {
            completion(std::nullopt, transferError(botFileRequest(botUuid, url), *error));
            return;
        }
        const std::string body = data.value_or(std::string());
        if (response && (response->status == 401 || response->status == 403)) {
            // A refusal of the download's credentials: which it carried tells what to mend.
            pf::HttpRequest sent;
            sent.url = url;
            completion(std::nullopt,
                       answeredError(botFileRequest(botUuid, url), headOf(response),
                                     bodyCame(body) + credentialsNote(sent, *response, {}, serverCarries),
                                     kUnknownError));
            return;
        }
        if (!response || !response->isSuccess() || isBlank(body)) {
            completion(std::nullopt,
                       answerError(botFileRequest(botUuid, url), body, headOf(response), kUnknownError));
            return;
        }
        runCheck(checks, [library, botUuid, url, head = std::move(*response), completion,
                          data = std::move(*data)]() mutable {
            auto checked = checkDownload(botUuid, url, head, data);
            // Written on the main thread, against the library as it is then.
            postUnlessExiting(
                [library, botUuid, completion, checked = std::move(checked), data = std::move(data)] {
                    auto owner = library.lock();
                    if (!owner) {
                        return;
                    }
                    if (!checked.ok()) {
                        completion(std::nullopt, checked.error());
                        return;
                    }
                    if (auto stored = storeDownload(*owner, botUuid, checked.value(), data); !stored.ok()) {
                        completion(std::nullopt, stored.error());
                        return;
                    }
                    completion(checked.value(), std::nullopt);
                });
        });
    });
}

void OVAPIManager::setCheckExecutor(std::shared_ptr<pf::QueueExecutor> executor) {
    m_checkExecutor = std::move(executor);
}

void OVAPIManager::runCheck(const std::shared_ptr<pf::QueueExecutor>& executor, std::function<void()> check) {
    // Until the check has posted its result, or been dropped, a virtual clock moves time no further.
    auto counted = [work = pf::OffLoopWork::begin(), check = std::move(check)] {
        check();
        work.end();
    };
    if (executor) {
        executor->enqueue(std::move(counted));
        return;
    }
    // A thread of its own, which nothing joins: neither the HTTP client's release nor an exit
    // waits for a check, whose result is dropped once the library is gone or the process exits.
    hookChecksToExit();
    try {
        std::thread(counted).detach();
    } catch (const std::system_error& error) {
        ov::logUngated(pf::LogLevel::Warning,
                       std::string("The downloaded bot file is checked on the HTTP client's "
                                   "thread: no thread of its own could be started (") +
                           error.what() + ").");
        counted();
    }
}

pf::Result<OVAPIManager::Downloaded> OVAPIManager::checkDownload(const std::string& botUuid,
                                                                 const std::string& url,
                                                                 const pf::HttpResponse& head,
                                                                 const std::string& data) {
    const std::string source = downloadSource(botUuid, url, head.redirectedTo);
    auto decoded = OVWMBot::decode(data);
    // A document that names its identity twice would be stored under one bot and read as another.
    if (!decoded.ok() && decoded.error().domain == pf::kJsonErrorDomain &&
        decoded.error().code == pf::kJsonRepeatedMemberCode) {
        return ov::localizedError(source + " is not stored: " + decoded.error().localizedDescription + ".");
    }
    if (!decoded.ok()) {
        return answeredError(
            botFileRequest(botUuid, url), headOf(head),
            bodyCame(data) + ", which is not a bot document (" +
                pf::excerpt(decoded.error().localizedDescription, pf::ExcerptKeeps::start, 120) + ")",
            kUnknownError);
    }
    const OVWMBot& bot = *decoded.value();
    if (!bot.id) {
        return ov::localizedError(std::string("The downloaded bot has no valid id: it has no \"id\". ") +
                                  kIdRule);
    }
    if (!OVBotImportManager::isValidBotId(*bot.id)) {
        return ov::localizedError("The downloaded bot has no valid id: " + pf::quotedExcerpt(*bot.id) + ". " +
                                  kIdRule);
    }
    if (auto refusal = OVBotImportManager::refusalOf(bot, botUuid, source, "requested")) {
        return ov::localizedError(*refusal);
    }
    // The file is named after the uuid and build checked here, never after the document's id.
    if (!bot.build) {
        return ov::localizedError(source + " cannot be stored: it has no \"build\".");
    }
    // A build the library would not play (one made for a newer framework) is not stored: the
    // host learns why, rather than finding no build of the bot.
    if (auto playable = OVBotLibraryIndex::checkedIdentity(decoded.value()); !playable.ok()) {
        return ov::localizedError(source + " is not stored: " + playable.error().localizedDescription,
                                  playable.error().code);
    }
    return Downloaded{decoded.value(), source};
}

pf::Result<void> OVAPIManager::storeDownload(OVBotImportManager& library, const std::string& botUuid,
                                             const Downloaded& downloaded, const std::string& data) {
    const std::string& source = downloaded.source;
    OVBotImportManager::LibraryWrite write;
    write.name = OVBotImportManager::downloadFileName(botUuid, *downloaded.bot->build);
    // An earlier download of this build, or a damaged file of that name, is replaced.
    write.write = [&](const std::filesystem::path& target,
                      OVBotImportManager::LibraryWrite::Held) -> std::optional<pf::Error> {
        auto written = pf::FileManager::writeAtomic(target, data);
        if (!written.ok()) {
            return ov::localizedError("The bot file could not be written: " +
                                      written.error().localizedDescription);
        }
        return std::nullopt;
    };
    // The library goes by ids: a document with the id of another uuid's bot would take that
    // bot's place in it.
    write.idTaken = [&](const std::string& reason) {
        return ov::localizedError(source + " is not stored: " + reason +
                                  ". One id names one bot: the bot server's file needs an id of its own.");
    };
    // Only a copy of an application's file named "<this uuid>.json" (or a file put there by hand)
    // can hold another bot under a download's name.
    write.nameTaken = [&](const std::filesystem::path& file, const std::string& held) {
        const std::string name = file.filename().string();
        const std::string applicationFile = name.substr(0, name.rfind('_')) + ".json";
        return ov::localizedError(
            source + " is not stored: the bot library's file " + pf::printable(file.string()) + " holds " +
            held + ". If that file is the copy of the application's bot file " + applicationFile +
            ", give that file another name in the application's bundle and register it "
            "again; then delete " +
            name + " from the bot library.");
    };
    return library.addToLibrary(*downloaded.bot, write);
}
