#include "Merrow/botlib/OVAPIManager.hpp"

#include <algorithm>

#include "Merrow/botlib/OVBotImportManager.hpp"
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
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Url.hpp"

namespace {

constexpr const char* kInvalidJson = "Invalid JSON.";
constexpr const char* kUnknownError = "An unknown error occurred!";

// The error of a bot server answer outside 200…299: an excerpt of its body.
pf::Error statusError(const pf::HttpResponse& response) {
    if (response.body.empty() || !pf::isValidUtf8(response.body)) {
        return ov::localizedError(kInvalidJson);
    }
    return ov::localizedError(pf::excerpt(response.body));
}

// The error of a "/bot" answer that is not a JSON object: an excerpt of its text.
pf::Error notAnObjectError(const std::string& body) {
    if (!pf::isValidUtf8(body)) {
        return ov::localizedError(kInvalidJson);
    }
    return ov::localizedError(pf::excerpt(body));
}

// The bot server's answer when the request reached it and it answered within 200…299;
// otherwise none, with the failure or statusError() set on `source`.
template <class T>
const pf::HttpResponse* successfulAnswer(const pf::HttpOutcome& outcome,
                                         pf::TaskCompletionSource<T>& source) {
    if (!outcome.ok()) {
        source.setError(outcome.error());
        return nullptr;
    }
    const pf::HttpResponse& response = outcome.value();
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
        completion(ov::localizedError("This bot uuid \"" + botUuid + "\" is not registered."));
        return;
    }
    fetchBotUpdate(botUuid, majorVersion)
        .continueWith(pf::mainExecutor(), [completion = std::move(completion)](
                                              pf::Task<std::optional<Downloaded>> task) {
            if (auto error = task.error()) {
                completion(std::move(error));
                return;
            }
            // The result is none when there was nothing to download.
            if (const std::optional<Downloaded> downloaded = task.result().value_or(std::nullopt)) {
                for (const std::string& warning :
                     OVBotImportManager::warningsOf(*downloaded->bot, downloaded->source)) {
                    ov::logUngated(pf::LogLevel::Warning, warning);
                }
            }
            OVBotImportManager::shared()->reloadCache();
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
    send(OVBotValidatorServices::getAllLatestAvailableBots(), [source](pf::HttpOutcome outcome) mutable {
        const pf::HttpResponse* answer = successfulAnswer(outcome, source);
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
    send(OVBotValidatorServices::getBot(botUuid, majorVersion),
         [client = client(), botUuid, source](pf::HttpOutcome outcome) mutable {
             const pf::HttpResponse* answer = successfulAnswer(outcome, source);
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
                 client, botUuid, *url.value(),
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

void OVAPIManager::downloadBotFile(const std::shared_ptr<pf::HttpClient>& client, const std::string& botUuid,
                                   const std::string& url, DownloadCompletion completion) {
    if (!pf::Url::parse(url)) {
        completion(std::nullopt, ov::localizedError("Invalid url provided!"));
        return;
    }
    // Read on the main thread: the answer is handled on the HTTP client's thread.
    const std::filesystem::path directory = OVBotImportManager::shared()->botsDirectory();
    auto holders = OVBotImportManager::shared()->idHolders();
    pf::HttpRequest request;
    request.url = url;
    pf::URLSession(client).dataTask(
        std::move(request),
        [directory, holders = std::move(holders), botUuid, url, completion = std::move(completion)](
            std::optional<std::string> data, std::optional<pf::HttpResponse> response,
            std::optional<pf::Error> error) {
            if (error) {
                completion(std::nullopt, std::move(error));
                return;
            }
            if (!data || !response || !response->isSuccess()) {
                completion(std::nullopt, ov::localizedError(kUnknownError));
                return;
            }
            auto checked = checkDownload(directory, holders, botUuid, url, *data);
            if (!checked.ok()) {
                completion(std::nullopt, checked.error());
                return;
            }
            auto& [downloaded, path] = checked.value();
            auto written = pf::FileManager::writeAtomic(path, *data);
            if (!written.ok()) {
                completion(std::nullopt, ov::localizedError("The bot file could not be written: " +
                                                            written.error().localizedDescription));
                return;
            }
            completion(std::move(downloaded), std::nullopt);
        });
}

pf::Result<std::pair<OVAPIManager::Downloaded, std::filesystem::path>> OVAPIManager::checkDownload(
    const std::filesystem::path& directory, const std::map<std::string, OVBotImportManager::Holder>& holders,
    const std::string& botUuid, const std::string& url, const std::string& data) {
    auto decoded = OVWMBot::decode(data);
    if (!decoded.ok()) {
        return ov::localizedError(kUnknownError);
    }
    const OVWMBot& bot = *decoded.value();
    if (!bot.id || !OVBotImportManager::isValidBotId(*bot.id)) {
        return ov::localizedError("The downloaded bot has no valid id.");
    }
    const std::string source = "The bot file downloaded for " + pf::quotedExcerpt(botUuid) + " from " +
                               pf::excerpt(url, pf::ExcerptKeeps::start, 200);
    if (auto refusal = OVBotImportManager::refusalOf(bot, botUuid, source, "requested")) {
        return ov::localizedError(*refusal);
    }
    // The file is named after the uuid and build checked here, never after the document's id.
    if (!bot.build) {
        return ov::localizedError(source + " cannot be stored: it has no \"build\".");
    }
    // The library goes by ids: a document with the id of another uuid's bot would take that
    // bot's place in it.
    if (auto taken = OVBotImportManager::idTakenReason(bot, holders)) {
        return ov::localizedError(source + " is not stored: " + *taken +
                                  ". One id names one bot: the bot server's file needs an id of its own.");
    }
    const std::filesystem::path path = directory / OVBotImportManager::downloadFileName(botUuid, *bot.build);
    // A library file of that name that reads as another bot stays; a damaged one is replaced.
    // (Read without the library's reader, which logs: this runs on the HTTP client's thread.)
    if (auto held = pf::FileManager::readRegularFile(path, OVWMBot::documentLimits().maxBytes); held.ok()) {
        if (auto other = OVWMBot::decode(held.value()); other.ok() && other.value()->uuid != botUuid) {
            return ov::localizedError(source + " is not stored: the bot library's file " + path.string() +
                                      " holds the bot uuid " +
                                      pf::quotedExcerpt(other.value()->uuid.value_or("")) + ".");
        }
    }
    return std::make_pair(Downloaded{decoded.value(), source}, path);
}
