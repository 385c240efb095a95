#include "Merrow/botlib/OVAPIManager.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botlib/OVBotValidatorServices.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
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
#include "platform/values/Text.hpp"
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

// One of the bot server's two requests, as its errors name it, and what a bot server answers it
// with.
struct ServerRequest {
    const char* name;
    const char* expected;
};

constexpr ServerRequest kBotRequest{
    "its update check (/bot)",
    "a JSON object, {\"url\": \"<address of the bot file>\"} when it holds a newer build or {} when it does "
    "not"};
constexpr ServerRequest kLatestBotsRequest{"its list of bots (/allLatestBots)",
                                           "the JSON object {\"bots\": [...]} with an object for each bot"};

// True for a body that shows nothing: none at all, or nothing but white space and line breaks.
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

// The error of an answer whose body shows nothing, naming what came (from which server, with
// which status, when they are known) and what a bot server answers instead.
pf::Error blankAnswerError(const ServerRequest& request, std::string_view body,
                           std::optional<int> status = {}, const std::string& server = {}) {
    const std::string came = body.empty() ? "no body"
                                          : "a body of white space only (" + std::to_string(body.size()) +
                                                (body.size() == 1 ? " byte)" : " bytes)");
    return ov::localizedError(
        "The bot server" + (server.empty() ? "" : " " + pf::addressExcerpt(server)) + " answered " +
        request.name + (status ? " with status " + std::to_string(*status) + " and " : " with ") + came +
        ": a bot server answers it with a status in 200…299 and " + request.expected + ".");
}

// The error of a bot server answer outside 200…299 with a body: an excerpt of that body.
pf::Error statusError(const pf::HttpResponse& response) {
    if (!pf::isValidUtf8(response.body)) {
        return ov::localizedError(kInvalidJson);
    }
    return ov::localizedError(pf::excerpt(response.body));
}

// How the messages about a downloaded bot file name it: its address without the query, fragment
// and user info, where a pre-signed address carries its signature.
std::string downloadSource(const std::string& botUuid, const std::string& url) {
    return "The bot file downloaded for " + pf::quotedExcerpt(botUuid) + " from " + pf::addressExcerpt(url);
}

// The error of a "/bot" answer that is not a JSON object: an excerpt of its text.
pf::Error notAnObjectError(const std::string& body) {
    if (isBlank(body)) {
        return blankAnswerError(kBotRequest, body);
    }
    if (!pf::isValidUtf8(body)) {
        return ov::localizedError(kInvalidJson);
    }
    return ov::localizedError(pf::excerpt(body));
}

// The bot server's answer to `request` when the request reached `server` and it answered within
// 200…299 with a body that shows something; otherwise none, with the failure, blankAnswerError()
// or statusError() set on `source`.
template <class T>
const pf::HttpResponse* successfulAnswer(const pf::HttpOutcome& outcome, const ServerRequest& request,
                                         const std::string& server, pf::TaskCompletionSource<T>& source) {
    if (!outcome.ok()) {
        source.setError(outcome.error());
        return nullptr;
    }
    const pf::HttpResponse& response = outcome.value();
    if (isBlank(response.body)) {
        source.setError(blankAnswerError(request, response.body, response.status, server));
        return nullptr;
    }
    if (!response.isSuccess()) {
        source.setError(statusError(response));
        return nullptr;
    }
    return &response;
}

pf::JsonLimits answerLimits() {
    pf::JsonLimits limits;
    limits.allowFragments = true;
    return limits;
}

}  // namespace

std::shared_ptr<OVAPIManager> OVAPIManager::shared() {
    return pf::ServiceContext::current().get<OVAPIManager>();
}

OVAPIManager::OVAPIManager(std::shared_ptr<pf::HttpClient> client) : m_client(std::move(client)) {}

std::shared_ptr<pf::HttpClient> OVAPIManager::client() const {
    return m_client ? m_client : pf::HttpClient::shared();
}

void OVAPIManager::send(const OVBotValidatorServices& service,
                        std::function<void(pf::HttpOutcome)> completion) {
    const std::string baseURL = service.baseURL();
    if (baseURL.empty()) {
        pf::Error error = ov::localizedError("No bot server is configured.");
        pf::MainLoop::shared().post([completion = std::move(completion), error] { completion(error); });
        return;
    }
    // The provider is made per request: the address is a setting that the host may change.
    pf::TargetProvider(baseURL, client()).request(service.target(), std::move(completion));
}

void OVAPIManager::downloadOrUpdateBot(const std::string& botUuid, std::optional<std::int64_t> majorVersion,
                                       Completion completion) {
    if (!OVRegisteredBots::contains(botUuid)) {
        completion(ov::localizedError("This bot uuid " + pf::quotedExcerpt(botUuid) + " is not registered."));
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
    if (isBlank(body)) {
        return blankAnswerError(kLatestBotsRequest, body);
    }
    auto parsed = pf::parseJson(body, answerLimits());
    if (!parsed.ok()) {
        return ov::localizedError(kInvalidJson);
    }
    const pf::Value* bots = parsed->isObject() ? parsed->find("bots") : nullptr;
    const pf::Array* list = bots != nullptr ? bots->asArray() : nullptr;
    if (list == nullptr ||
        !std::all_of(list->begin(), list->end(), [](const pf::Value& v) { return v.isObject(); })) {
        return ov::localizedError(kInvalidJson);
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

pf::Result<std::optional<std::string>> OVAPIManager::decodeBotAnswer(std::string_view body) {
    auto parsed = pf::parseJson(body, answerLimits());
    if (!parsed.ok() || !parsed->isObject()) {
        return notAnObjectError(std::string(body));
    }
    const pf::Value* url = parsed->find("url");
    if (url == nullptr || !url->isString()) {
        return std::optional<std::string>();
    }
    return std::optional<std::string>(*url->asString());
}

pf::Task<std::vector<pf::Object>> OVAPIManager::fetchAllAvailableLastestBotsInfo() {
    pf::TaskCompletionSource<std::vector<pf::Object>> source;
    const auto service = OVBotValidatorServices::getAllLatestAvailableBots();
    send(service, [server = service.baseURL(), source](pf::HttpOutcome outcome) mutable {
        const pf::HttpResponse* answer = successfulAnswer(outcome, kLatestBotsRequest, server, source);
        if (answer == nullptr) {
            return;
        }
        auto entries = decodeLatestBotsAnswer(answer->body);
        if (!entries.ok()) {
            source.setError(entries.error());
            return;
        }
        source.setResult(std::move(entries.value()));
    });
    return source.task();
}

pf::Task<std::optional<OVAPIManager::Downloaded>> OVAPIManager::fetchBotUpdate(
    const std::string& botUuid, std::optional<std::int64_t> majorVersion) {
    pf::TaskCompletionSource<std::optional<Downloaded>> source;
    const auto service = OVBotValidatorServices::getBot(botUuid, majorVersion);
    send(service, [client = client(), checks = m_checkExecutor, server = service.baseURL(), botUuid,
                   source](pf::HttpOutcome outcome) mutable {
        const pf::HttpResponse* answer = successfulAnswer(outcome, kBotRequest, server, source);
        if (answer == nullptr) {
            return;
        }
        auto url = decodeBotAnswer(answer->body);
        if (!url.ok()) {
            source.setError(url.error());
            return;
        }
        if (!url.value()) {
            source.setResult(std::nullopt);
            return;
        }
        downloadBotFile(
            client, checks, botUuid, *url.value(),
            [source](std::optional<Downloaded> downloaded, std::optional<pf::Error> error) mutable {
                if (error) {
                    source.setError(std::move(*error));
                } else {
                    source.setResult(std::move(downloaded));
                }
            });
    });
    return source.task();
}

void OVAPIManager::downloadBotFile(const std::shared_ptr<pf::HttpClient>& client,
                                   const std::shared_ptr<pf::QueueExecutor>& checks,
                                   const std::string& botUuid, const std::string& url,
                                   DownloadCompletion completion) {
    if (!pf::Url::parse(url)) {
        completion(std::nullopt, ov::localizedError("Invalid url provided!"));
        return;
    }
    // The library of this service context: once it is gone (the process ends), a check that
    // finishes later stores nothing.
    std::weak_ptr<OVBotImportManager> library = OVBotImportManager::shared();
    pf::HttpRequest request;
    request.url = url;
    // A file the library would refuse to read is not received whole either.
    request.bodyLimit = OVWMBot::documentLimits().maxBytes;
    pf::URLSession(client).dataTask(
        std::move(request), [checks, library, botUuid, url, completion = std::move(completion)](
                                std::optional<std::string> data, std::optional<pf::HttpResponse> response,
                                std::optional<pf::Error> error) {
            if (error && error->domain == pf::kNetErrorDomain &&
                error->code == pf::kHttpErrorAnswerTooLarge) {
                completion(std::nullopt, ov::localizedError(downloadSource(botUuid, url) +
                                                            " is not stored: it is larger than "
                                                            "allowed (" +
                                                            OVBotLibraryIndex::sizeLimitAdvice() + ")."));
                return;
            }
            if (error) {
                completion(std::nullopt, std::move(error));
                return;
            }
            if (!data || !response || !response->isSuccess()) {
                completion(std::nullopt, ov::localizedError(kUnknownError));
                return;
            }
            runCheck(checks, [library, botUuid, url, completion, data = std::move(*data)]() mutable {
                auto checked = checkDownload(botUuid, url, data);
                // Written on the main thread, against the library as it is then.
                postUnlessExiting([library, botUuid, completion, checked = std::move(checked),
                                   data = std::move(data)] {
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
                                                                 const std::string& data) {
    auto decoded = OVWMBot::decode(data);
    // A document that names its identity twice would be stored under one bot and read as another.
    if (!decoded.ok() && decoded.error().domain == pf::kJsonErrorDomain &&
        decoded.error().code == pf::kJsonRepeatedMemberCode) {
        return ov::localizedError(downloadSource(botUuid, url) +
                                  " is not stored: " + decoded.error().localizedDescription + ".");
    }
    if (!decoded.ok()) {
        return ov::localizedError(kUnknownError);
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
    const std::string source = downloadSource(botUuid, url);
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
