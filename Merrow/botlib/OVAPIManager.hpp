// The bot server client: brings the library's copy of a registered bot up to date, and
// fetches the list of the newest builds of every bot the server offers.
//
// An update asks "/bot" for the address of a newer build (telling the server the API version, the
// wanted major version and the newest build held), downloads that file with a plain GET (without
// the bot server's headers), checks it as a registration checks a bot file (a bot document of the
// uuid asked for, with an id that is a plain file name, a build and no element it names missing;
// its warnings are logged) and stores it through OVBotImportManager::addToLibrary() as
// "<uuid>_<build>.json": checked at that moment against the library, it is refused when a bot of
// another uuid holds its id or a file of another bot holds its name.
//
// Every failure of the update check, the list and the bot file's download is one sentence that
// names where the request went (the bot server's address, or the file's), the request, where a
// redirect led it when the answer came from there (also when the error judges the answer by its
// content), the status where one came, what came (an
// excerpt of the body, no body, blanks, bytes that are no text) or why no usable answer came (the
// transfer's failure, with the status of an answer cut short and where a redirect had led; a
// refused redirect), and what a bot server answers there; a refusal of the credentials (401, 403) says
// which the request carried there. The texts these errors have always had stay first:
// "Invalid JSON." for a list (or a
// "/bot" answer that is no UTF-8 text) of status 2xx whose body, not blank, cannot be read, "An unknown error
// occurred!" for a bot file that is not served or is no bot document, "Invalid url provided!" for a
// "url" that is no address or no absolute one (a path is not read against the bot server's
// address), and "Only https addresses are loaded." for one the HTTP client does not load. A transfer's
// failure keeps its domain and code. Without a configured bot server, or with one the HTTP client does not
// load, no request is sent and the error says what to set. Errors and warnings name a download by its address
// without the user info, query and fragment (pf::addressExcerpt()), where a pre-signed address carries its
// signature.
//
// One instance per service context (`shared()`), used on the main thread; completions run
// on the main loop, except the "not registered" error, which is reported before
// downloadOrUpdateBot() returns. The downloaded document is decoded and checked on a thread of
// its own, which neither the HTTP client nor an exit waits for, and written on the main thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/net/Task.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"

class OVBotValidatorServices;
class OVWMBot;

class OVAPIManager {
public:
    using Completion = std::function<void(std::optional<pf::Error> error)>;
    using BotsInfoCompletion =
        std::function<void(std::optional<std::vector<pf::Object>> bots, std::optional<pf::Error> error)>;

    static std::shared_ptr<OVAPIManager> shared();

    // Requests go through `client`, or the process's HTTP client when it is null.
    explicit OVAPIManager(std::shared_ptr<pf::HttpClient> client = nullptr);
    virtual ~OVAPIManager() = default;
    OVAPIManager(const OVAPIManager&) = delete;
    OVAPIManager& operator=(const OVAPIManager&) = delete;

    // Downloads the newest build of a registered bot when the server names one, then reloads
    // the bot library (also when there was nothing to download). The completion gets none on
    // success, else the error.
    virtual void downloadOrUpdateBot(const std::string& botUuid, std::optional<std::int64_t> majorVersion,
                                     Completion completion);

    // Where downloaded documents are decoded and checked: by default each on a thread of its
    // own that nothing waits for; a test may hand in a queue it drains itself. Either way a
    // check is the main loop's off-loop work until it has run: a virtual clock waits for it.
    void setCheckExecutor(std::shared_ptr<pf::QueueExecutor> executor);

    // The server's newest build of every bot, sorted by "name" (byte order); each entry as
    // the server sent it.
    virtual void getAllAvailableLastestBotsInfo(BotsInfoCompletion completion);

    // The bot server's answers (bodies of a 2xx status), read from outside data. Anything else
    // fails with the error above (naming no server, which these readers do not know).
    // - the latest-bots list: the answer's "bots" array, every entry an object, sorted by
    //   "name" (byte order; an entry without a string name sorts as "");
    // - the "/bot" answer: the address of a newer build (its "url" when that is a string), or
    //   none when there is nothing to download.
    static pf::Result<std::vector<pf::Object>> decodeLatestBotsAnswer(std::string_view body);
    static pf::Result<std::optional<std::string>> decodeBotAnswer(std::string_view body);

    // The error of an update check that found nothing to download for a bot of which the library
    // holds no build: what the configured bot server answered (where redirects led the latest check
    // of that bot through this manager, when its answer came from there), and what it answers
    // instead.
    pf::Error noBuildError(const std::string& botUuid) const;

private:
    // A bot downloaded and written, and how its warnings name it. The warnings are worked out on
    // the main thread, where the settings they read live.
    struct Downloaded {
        std::shared_ptr<const OVWMBot> bot;
        std::string source;
    };

    pf::Task<std::vector<pf::Object>> fetchAllAvailableLastestBotsInfo();
    // The bot downloaded and written, or none when there was nothing to download.
    pf::Task<std::optional<Downloaded>> fetchBotUpdate(const std::string& botUuid,
                                                       std::optional<std::int64_t> majorVersion);
    using DownloadCompletion = std::function<void(std::optional<Downloaded>, std::optional<pf::Error>)>;
    // `server` is the bot server that named `url`, for the errors that quote its answer, and
    // `namedAt` where redirects had led its update check when that answer came from there;
    // `serverToken` and `serverUserInfo` say what that check carried (its token, the user name and
    // password of its address), which a refusal of the download's credentials names.
    static void downloadBotFile(const std::shared_ptr<pf::HttpClient>& client,
                                const std::shared_ptr<pf::QueueExecutor>& checks, const std::string& server,
                                const std::optional<std::string>& namedAt, bool serverToken,
                                bool serverUserInfo, const std::string& botUuid, const std::string& url,
                                DownloadCompletion completion);
    // Runs `check` on `executor`, or on a thread of its own when there is none.
    static void runCheck(const std::shared_ptr<pf::QueueExecutor>& executor, std::function<void()> check);
    // The checks of a downloaded document for `botUuid` that need nothing but the document (off
    // the main thread): the bot and how its messages name it (with where redirects led its
    // download), or why it is refused. `head` is the answer that brought it, its body taken out
    // (`data`).
    static pf::Result<Downloaded> checkDownload(const std::string& botUuid, const std::string& url,
                                                const pf::HttpResponse& head, const std::string& data);
    // Writes a checked download into `library` (main thread), against the library as it is now.
    static pf::Result<void> storeDownload(OVBotImportManager& library, const std::string& botUuid,
                                          const Downloaded& downloaded, const std::string& data);
    // Sends a bot server request, named `requestName` in the error of one not sent; the outcome
    // arrives on the main loop. A request is not sent when no bot server is configured or the
    // client does not load its address: the error says so, and `completion` is never called.
    std::optional<pf::Error> send(const OVBotValidatorServices& service, const std::string& requestName,
                                  std::function<void(pf::HttpOutcome)> completion);
    std::shared_ptr<pf::HttpClient> client() const;

    // Where redirects led each bot's latest update check that found nothing to download (none:
    // the bot server's own address answered), for noBuildError(). Main thread.
    using NothingToDownload = std::map<std::string, std::optional<std::string>>;

    std::shared_ptr<pf::HttpClient> m_client;
    std::shared_ptr<pf::QueueExecutor> m_checkExecutor;
    std::shared_ptr<NothingToDownload> m_nothingToDownload = std::make_shared<NothingToDownload>();
};
