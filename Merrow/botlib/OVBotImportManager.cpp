#include "Merrow/botlib/OVBotImportManager.hpp"

#include <algorithm>
#include <cerrno>

#include "Merrow/botlib/BotFileAddresses.hpp"
#include "Merrow/botlib/OVBotLibraryIndex.hpp"
#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVBotLookup.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kLibraryNotWritableCode = 2;
constexpr std::int64_t kIdTakenCode = 3;

// What the import's error says to do when the bots directory cannot take a copy.
enum class Remedy { removeWhatIsInTheWay, writableHome, absoluteHome };

// Why the bots directory is not a folder that takes files: a file in its place, a path above
// it that is not a folder, a relative path while the current folder is gone, or the system's
// reason it cannot be made; `remedy` says what to do. Empty when it is one.
std::string whyNotAFolder(const fs::path& directory, Remedy& remedy) {
    remedy = Remedy::removeWhatIsInTheWay;
    std::error_code ec;
    if (directory.is_relative()) {
        // A relative home is taken from the current folder: once that folder has been removed
        // the path names nothing, and nothing is in its way.
        (void)fs::current_path(ec);
        if (ec) {
            remedy = Remedy::absoluteHome;
            return "it cannot be made: its path is relative and the current folder is gone (" + ec.message() +
                   ")";
        }
    }
    const fs::file_type type = fs::status(directory, ec).type();
    if (type == fs::file_type::directory) {
        return "";
    }
    if (type != fs::file_type::not_found && type != fs::file_type::none) {
        return "a file of that name is in its place";
    }
    fs::path above = directory.parent_path();
    while (above.has_relative_path() && fs::symlink_status(above, ec).type() == fs::file_type::not_found) {
        above = above.parent_path();
    }
    if (fs::status(above, ec).type() != fs::file_type::directory) {
        return "it cannot be made: " + pf::printable(above.string()) + " is not a folder";
    }
    fs::create_directories(directory, ec);
    if (pf::FileManager::refusesWrites(ec)) {
        remedy = Remedy::writableHome;
    }
    return ec ? "it cannot be made: " + ec.message() : "";
}

// The import's error when the bots directory cannot take the copy of `fileName`: the
// directory, the reason and what to do.
pf::Error libraryNotWritable(const fs::path& directory, const std::string& fileName,
                             const std::string& reason, Remedy remedy) {
    std::string toDo;
    switch (remedy) {
        case Remedy::writableHome:
            toDo = "Choose a home that can be written with pf::Sandbox::setHome().";
            break;
        case Remedy::absoluteHome:
            toDo = "Name the home by its absolute path with pf::Sandbox::setHome().";
            break;
        case Remedy::removeWhatIsInTheWay:
            toDo = "Remove what is in the way, or choose another home with pf::Sandbox::setHome().";
            break;
    }
    return ov::localizedError("The bot file " + fileName + " cannot be copied into the bot library " +
                                  pf::printable(directory.string()) + ": " + reason + ". " + toDo,
                              kLibraryNotWritableCode);
}

// The same for a failed write or copy (a "pf.file" error, whose code is the system's).
pf::Error libraryNotWritable(const fs::path& directory, const std::string& fileName,
                             const pf::Error& failure) {
    const std::error_code code(static_cast<int>(failure.code), std::generic_category());
    return libraryNotWritable(
        directory, fileName, failure.localizedDescription,
        pf::FileManager::refusesWrites(code) ? Remedy::writableHome : Remedy::removeWhatIsInTheWay);
}

// Posts kDidDecodeABotNotification for `bot`: whole, or left out of the lists; `playedBuild`
// is the build the lists hold under its id now, if any.
void postDidDecode(const OVWMBot& bot, bool whole, std::optional<std::int64_t> playedBuild) {
    pf::UserInfo info{{kDidDecodeABotWholeKey, whole}};
    if (bot.uuid) {
        info.emplace(kDidDecodeABotUuidKey, *bot.uuid);
    }
    if (playedBuild) {
        info.emplace(kDidDecodeABotPlayedBuildKey, *playedBuild);
    }
    pf::NotificationCenter::defaultCenter()->post(kDidDecodeABotNotification, *bot.id, std::move(info));
}

// True for a name the library itself gives a bot copy: "*.json", not hidden.
bool isBotCopyName(const std::string& name) {
    return name.size() > 5 && name.front() != '.' && name.ends_with(".json");
}

}  // namespace

std::shared_ptr<OVBotImportManager> OVBotImportManager::shared() {
    return pf::ServiceContext::current().get<OVBotImportManager>();
}

OVBotImportManager::OVBotImportManager() : m_index(std::make_shared<OVBotLibraryIndex>()) {
    // Documents are decoded on a worker of their own. A main loop on virtual time, or queues run
    // by hand (tests, benchmarks, a host on a virtual clock), would take a result from another
    // thread at no defined turn: there they are decoded as they are read, unless
    // setDecodeQueue() says otherwise.
    if (pf::DispatchQueue::mode() == pf::DispatchQueue::Mode::Threads &&
        pf::MainLoop::shared().clock() == pf::MainLoop::Clock::Real) {
        m_index->setDecodeQueue(pf::DispatchQueue("bot library decode"));
    }
    m_index->setOnDelivered([this](const Path& file) { decodeDelivered(file); });
    // The look-up goes through shared() at each call, so it never outlives the library of its
    // service context.
    OVBotLookup::setFunction([](const std::string& botUuid) -> std::shared_ptr<const OVWMBot> {
        return shared()->botForUuid(botUuid);
    });
}

OVBotImportManager::Path OVBotImportManager::botsDirectory() const {
    const auto sandbox = pf::Sandbox::current();
    Path directory = sandbox->library() / "bots";
    // A sandbox without a home keeps nothing: its paths name no folder that could be made.
    if (!sandbox->homeError() && !pf::FileManager::exists(directory)) {
        (void)pf::FileManager::createDirectories(directory);
    }
    return directory;
}

OVBotImportManager::BotPtr OVBotImportManager::botFromFile(const Path& file) const {
    auto bot = readBotFile(file);
    return bot.ok() ? bot.value() : nullptr;
}

pf::Result<OVBotImportManager::BotPtr> OVBotImportManager::readBotFile(const Path& file) const {
    auto text = OVBotLibraryIndex::readDocument(file);
    if (!text.ok()) {
        return text.error();
    }
    ++m_fileDecodes;
    return OVBotLibraryIndex::checkedIdentity(OVWMBot::decode(text.value()));
}

bool OVBotImportManager::isNewerApiVersion(const pf::Error& error) {
    return error.domain == ov::kMerrowBundleIdentifier &&
           error.code == OVBotLibraryIndex::kNewerApiVersionCode;
}

bool OVBotImportManager::isLibraryNotWritable(const pf::Error& error) {
    return error.domain == ov::kMerrowBundleIdentifier && error.code == kLibraryNotWritableCode;
}

std::map<std::string, OVBotImportManager::Holder> OVBotImportManager::idHolders() const {
    std::map<std::string, Holder> holders;
    for (const auto& [id, bot] : m_cache) {
        auto file = m_files.find(id);
        holders.emplace(id, Holder{bot->uuid, file != m_files.end() ? file->second : Path()});
    }
    return holders;
}

std::optional<std::string> OVBotImportManager::idTakenReason(const OVWMBot& bot,
                                                             const std::map<std::string, Holder>& holders) {
    if (!bot.id) {
        return std::nullopt;
    }
    auto held = holders.find(*bot.id);
    if (held == holders.end() || held->second.uuid == bot.uuid) {
        return std::nullopt;
    }
    return "its bot " + pf::quotedExcerpt(bot.uuid.value_or("")) + " has the id " +
           pf::quotedExcerpt(*bot.id) + ", which is the id of the bot " +
           pf::quotedExcerpt(held->second.uuid.value_or("")) + " in the bot library's file " +
           pf::printable(held->second.file.string());
}

void OVBotImportManager::reloadCache() {
    m_listing = pf::FileManager::list(botsDirectory(), /*skipHidden=*/false);
    for (const Path& entry : m_listing) {
        (void)m_index->refresh(entry);
    }
    m_index->keepOnly(m_listing);
    rebuildCache();
}

void OVBotImportManager::rebuildCache() {
    m_cache.clear();
    m_files.clear();
    m_damagedCopies.clear();
    struct Entry {
        Path file;
        BotPtr bot;
        fs::file_time_type written;
        const OVBotLibraryIndex::Entry* known;
    };
    std::vector<Entry> entries;
    for (const Path& file : m_listing) {
        const OVBotLibraryIndex::Entry* known = m_index->find(file);
        if (known && known->state != OVBotLibraryIndex::State::refused) {
            entries.push_back({file, known->bot, known->written, known});
        } else {
            entries.push_back({file, nullptr, {}, known});
        }
    }
    // Each id goes to the uuid of its earliest written file: the library held that bot first,
    // and a file of another uuid that came later (a download or a copy made before such
    // files were refused) cannot take its place, whatever the two files are named.
    std::map<std::string, const Entry*> first;
    for (const Entry& entry : entries) {
        if (!entry.bot) {
            continue;
        }
        auto [it, inserted] = first.try_emplace(*entry.bot->id, &entry);
        const Entry& held = *it->second;
        if (!inserted && (entry.written < held.written ||
                          (entry.written == held.written && entry.bot->uuid < held.bot->uuid))) {
            it->second = &entry;
        }
    }
    std::map<std::string, Holder> holders;
    for (const auto& [id, entry] : first) {
        holders.emplace(id, Holder{entry->bot->uuid, entry->file});
    }
    for (const Entry& entry : entries) {
        if (entry.bot) {
            if (auto taken = idTakenReason(*entry.bot, holders)) {
                m_damagedCopies.push_back({entry.file, *taken, true});
                continue;
            }
            // Among the files of one uuid that share an id, the highest build is kept; between
            // equal builds, the file listed later (its name sorts last).
            auto kept = m_cache.find(*entry.bot->id);
            if (kept != m_cache.end() && kept->second->build.value_or(0) > entry.bot->build.value_or(0)) {
                continue;
            }
            m_cache[*entry.bot->id] = entry.bot;
            m_files[*entry.bot->id] = entry.file;
        } else if (isBotCopyName(entry.file.filename().string()) && entry.known && entry.known->refusal &&
                   !isNewerApiVersion(*entry.known->refusal)) {
            m_damagedCopies.push_back({entry.file, entry.known->refusal->localizedDescription});
        }
    }
    // Once the lists are whole: what each damaged copy's bot plays in its place.
    for (DamagedCopy& damaged : m_damagedCopies) {
        if (const OVBotLibraryIndex::Entry* known = damaged.idTaken ? nullptr : m_index->find(damaged.file)) {
            damaged.playedInstead = playedInsteadOf(known->identity);
        }
    }
}

std::string OVBotImportManager::playedInsteadOf(const BotPtr& identity) const {
    // A copy whose identity never read (or that held another uuid's id) names no bot.
    if (!identity || !identity->id) {
        return "";
    }
    const std::string uuid = pf::quotedExcerpt(identity->uuid.value_or(""));
    if (auto kept = m_cache.find(*identity->id);
        kept != m_cache.end() && kept->second->uuid == identity->uuid) {
        return "build " + std::to_string(kept->second->build.value_or(0)) + " of the bot " + uuid +
               " is played under its id " + pf::quotedExcerpt(*identity->id) + " in its place";
    }
    if (!identity->uuid) {
        return "";
    }
    if (BotPtr newest = botForUuid(*identity->uuid)) {
        return "new conversations of the bot " + uuid + " play its build " +
               std::to_string(newest->build.value_or(0)) + " (id " +
               pf::quotedExcerpt(newest->id.value_or("")) + ")";
    }
    return "";
}

void OVBotImportManager::decodeDelivered(const Path& file) {
    // The bot the lists showed from this file until now, by its identity.
    BotPtr listed;
    for (const auto& [id, from] : m_files) {
        if (from == file) {
            listed = m_cache.at(id);
        }
    }
    rebuildCache();
    const OVBotLibraryIndex::Entry* known = m_index->find(file);
    if (!known || known->state != OVBotLibraryIndex::State::refused) {
        announceWhole(file);
        return;
    }
    // The reload that listed the file could not tell yet: the host learns it now, once.
    for (const DamagedCopy& damaged : m_damagedCopies) {
        if (damaged.file == file) {
            ov::logUngated(pf::LogLevel::Warning, damagedCopyMessage(damaged));
        }
    }
    if (listed) {
        // An older build of the same id may stay listed, and plays in its place.
        std::optional<std::int64_t> played;
        if (auto kept = m_cache.find(*listed->id); kept != m_cache.end()) {
            played = kept->second->build;
        }
        postDidDecode(*listed, false, played);
    }
}

void OVBotImportManager::announceWhole(const Path& file) const {
    const OVBotLibraryIndex::Entry* known = m_index->find(file);
    if (!known || known->state != OVBotLibraryIndex::State::decoded) {
        return;
    }
    // A bot left out for its id (held by another uuid's file) was never listed.
    auto listed = m_files.find(*known->bot->id);
    if (listed == m_files.end() || listed->second != file) {
        return;
    }
    postDidDecode(*known->bot, true, known->bot->build);
}

void OVBotImportManager::setDecodeQueue(std::optional<pf::DispatchQueue> queue) {
    m_index->setDecodeQueue(std::move(queue));
}

std::size_t OVBotImportManager::decodeCount() const {
    return m_index->decodeCount();
}

bool OVBotImportManager::isDecoded(const std::string& botId) const {
    auto file = m_files.find(botId);
    const OVBotLibraryIndex::Entry* known = file != m_files.end() ? m_index->find(file->second) : nullptr;
    return !known || known->state == OVBotLibraryIndex::State::decoded;
}

bool OVBotImportManager::waitForBot(const std::string& conversationId, std::function<void()> then) {
    auto conversation = ov::WorkflowManager()->object<OVChatConversation>(conversationId);
    if (!conversation) {
        return false;
    }
    std::string botId = conversation->botId();
    if (botId.empty()) {
        BotPtr bot = botForUuid(conversation->botUuid());
        if (!bot) {
            return false;
        }
        botId = *bot->id;
    }
    auto file = m_files.find(botId);
    if (file == m_files.end()) {
        return false;
    }
    if (!then) {
        const OVBotLibraryIndex::Entry* known = m_index->find(file->second);
        return known && known->state == OVBotLibraryIndex::State::pending;
    }
    return m_index->addWaiter(file->second, std::move(then));
}

std::vector<OVBotImportManager::DamagedCopy> OVBotImportManager::damagedCopiesOf(
    const std::string& botUuid) const {
    std::vector<DamagedCopy> damaged;
    const std::string name0 = downloadFileName(botUuid, 0);
    const std::string prefix = name0.substr(0, name0.size() - std::string("0.json").size());
    for (const Path& entry : pf::FileManager::list(botsDirectory())) {
        const std::string name = entry.filename().string();
        const std::string_view build = std::string_view(name).substr(std::min(name.size(), prefix.size()));
        if (!name.starts_with(prefix) || !build.ends_with(".json") || build.size() == 5 ||
            !std::all_of(build.begin(), build.end() - 5, [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        // A copy still being decoded is named once its decode finds it damaged.
        const OVBotLibraryIndex::Entry& known = m_index->refresh(entry);
        if (known.refusal && !isNewerApiVersion(*known.refusal)) {
            damaged.push_back({entry, known.refusal->localizedDescription});
        }
    }
    return damaged;
}

std::string OVBotImportManager::damagedCopyMessage(const DamagedCopy& copy) {
    if (copy.idTaken) {
        return "The bot library's copy " + pf::printable(copy.file.string()) +
               " is left out: " + copy.reason +
               " (the library held that file first). One id names one bot: delete whichever of the two files "
               "does not belong in the library.";
    }
    return "The bot library's copy " + pf::printable(copy.file.string()) +
           " cannot be read and is left out (" + pf::excerpt(copy.reason, pf::ExcerptKeeps::start, 200) +
           ")" + (copy.playedInstead.empty() ? "" : "; " + copy.playedInstead) +
           ". Register the application's file of that bot with OVManager::registerBot() to replace it, or "
           "delete the copy so that the bot's next download stores it again.";
}

std::optional<std::string> OVBotImportManager::refusalOf(const OVWMBot& bot, const std::string& botUuid,
                                                         const std::string& source, const std::string& role) {
    if (bot.uuid != botUuid) {
        std::string refusal = source + " holds the bot uuid " + pf::quotedExcerpt(bot.uuid.value_or("")) +
                              ", not the " + role + " uuid " + pf::quotedExcerpt(botUuid) + ".";
        // A download is the bot server's answer to mend.
        if (role == "requested") {
            refusal += " The bot server's update check of " + pf::quotedExcerpt(botUuid) +
                       " names the bot file whose \"uuid\" is " + pf::quotedExcerpt(botUuid) +
                       ", or answers {} while it holds none.";
        }
        return refusal;
    }
    if (auto dangling = bot.firstDanglingReference()) {
        // A registered file is the host's to mend; a download, its bot server's.
        const std::string remedy =
            role == "registered"
                ? "Add that element to the bot, or name one the bot has, then register the corrected file."
                : "The bot's author adds that element to the bot on the bot server, or names one the bot "
                  "has; until then the bot server's build is not stored.";
        return source + " is not a valid bot file: " + *dangling + ". " + remedy;
    }
    return std::nullopt;
}

std::vector<std::string> OVBotImportManager::warningsOf(const OVWMBot& bot, const std::string& source) {
    std::vector<std::string> warnings;
    std::vector<std::string> values = bot.unsupportedValues();
    // Its pictures are loaded through the shared HTTP client: judged under its policy.
    for (std::string& unshown : ov::unshownAddresses(bot, pf::HttpClient::shared()->policy())) {
        values.push_back(std::move(unshown));
    }
    for (std::string value : values) {
        // One line each: a host shows it in a log line.
        std::replace_if(
            value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        warnings.push_back(source + ": " + value + ".");
    }
    return warnings;
}

std::vector<OVBotImportManager::BotPtr> OVBotImportManager::availableBots() const {
    std::vector<BotPtr> bots;
    bots.reserve(m_cache.size());
    for (const auto& [id, bot] : m_cache) {
        bots.push_back(bot);
    }
    // The cache is a map by id, so equal builds come out by id.
    std::stable_sort(bots.begin(), bots.end(), [](const BotPtr& a, const BotPtr& b) {
        return a->build.value_or(0) < b->build.value_or(0);
    });
    return bots;
}

std::vector<OVBotImportManager::BotPtr> OVBotImportManager::availableLatestBots() const {
    // Groups by uuid in order of first occurrence (bots without a uuid form one group); the
    // last bot of each group is its newest build.
    std::vector<std::optional<std::string>> order;
    std::map<std::optional<std::string>, BotPtr> newest;
    for (const BotPtr& bot : availableBots()) {
        if (!newest.count(bot->uuid)) {
            order.push_back(bot->uuid);
        }
        newest[bot->uuid] = bot;
    }
    std::vector<BotPtr> latest;
    latest.reserve(order.size());
    for (const auto& uuid : order) {
        latest.push_back(newest[uuid]);
    }
    return latest;
}

OVBotImportManager::BotPtr OVBotImportManager::botForUuid(const std::string& botUuid) const {
    BotPtr found;
    for (const BotPtr& bot : availableBots()) {
        if (bot->uuid == botUuid) {
            found = bot;
        }
    }
    return found;
}

std::int64_t OVBotImportManager::lastBotBuild(const std::string& botUuid) const {
    const BotPtr bot = botForUuid(botUuid);
    return bot ? bot->build.value_or(0) : 0;
}

OVBotImportManager::BotPtr OVBotImportManager::loadBot(const std::string& conversationId) {
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(conversationId);
    if (!conversation) {
        return nullptr;
    }
    const std::string pinnedId = conversation->botId();
    if (!pinnedId.empty()) {
        // The pin names a build by id; a build of another uuid is never the conversation's bot.
        auto it = m_cache.find(pinnedId);
        return it != m_cache.end() && it->second->uuid == conversation->botUuid() && isDecoded(pinnedId)
                   ? it->second
                   : nullptr;
    }
    BotPtr bot = botForUuid(conversation->botUuid());
    if (!bot || !isDecoded(*bot->id)) {
        return nullptr;
    }
    m_cache[*bot->id] = bot;
    if (!conversation->isInvalidated()) {
        auto written = store->write([&] { conversation->setBotId(*bot->id); });
        if (!written.ok()) {
            ov::logError("The conversation could not be tied to its bot build.", written.error());
        }
    }
    return bot;
}

pf::Result<void> OVBotImportManager::copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl) {
    auto read = readBotFile(fileUrl);
    if (!read.ok()) {
        return read.error();
    }
    return copyBotFileToWorkflowManagerBotsDirectory(fileUrl, read.value());
}

pf::Result<void> OVBotImportManager::copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl,
                                                                               const BotPtr& bot) {
    return copyBotFileToWorkflowManagerBotsDirectory(fileUrl, bot, FileRole::played);
}

pf::Result<void> OVBotImportManager::copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl,
                                                                               const BotPtr& bot,
                                                                               FileRole role) {
    const std::string fileName = pf::printable(fileUrl.filename().string());
    const std::string name = fileUrl.stem().string() + "_" + std::to_string(*bot->build) + ".json";
    if (!pf::FileManager::isPlainFileName(name)) {
        reloadCache();
        return pf::Result<void>::success();
    }
    // The copy the lists showed by its identity alone, when the import makes it whole.
    std::optional<Path> madeWhole;
    // What the library played of the bot when the file came, checked against it first.
    std::optional<Played> before;
    LibraryWrite write;
    write.name = name;
    write.write = [&](const Path& target, LibraryWrite::Held held) {
        before = playedOf(bot->uuid);
        return copyIntoLibrary(fileUrl, target, held, bot, madeWhole);
    };
    write.idTaken = [&](const std::string& reason) {
        return ov::localizedError(
            fileName + " is not copied into the bot library: " + reason + ". One id names one bot: give " +
                fileName + " an id of its own, or delete that file if it does not belong in the library.",
            kIdTakenCode);
    };
    write.nameTaken = [&](const Path& file, const std::string& held) {
        return ov::localizedError(fileName + " is not copied into the bot library: its copy would be named " +
                                      pf::printable(file.string()) + ", and that file holds " + held +
                                      ". Rename " + fileName +
                                      " in the application's bundle (for example after its bot's uuid) so "
                                      "that its copy gets a name of its "
                                      "own.",
                                  kIdTakenCode);
    };
    auto added = addToLibrary(*bot, write);
    if (madeWhole) {
        announceWhole(*madeWhole);
    }
    if (added.ok()) {
        sayImportNotice(fileName, fileUrl, bot, role, before);
    }
    return added;
}

std::optional<OVBotImportManager::Played> OVBotImportManager::playedOf(
    const std::optional<std::string>& botUuid) const {
    BotPtr newest = botUuid ? botForUuid(*botUuid) : nullptr;
    auto file = newest ? m_files.find(*newest->id) : m_files.end();
    if (file == m_files.end()) {
        return std::nullopt;
    }
    return Played{newest, file->second};
}

bool OVBotImportManager::sameDocument(const Played& played, const OVWMBot& bot, const Path& file) {
    // Another build is another document, whatever its size: neither file needs reading.
    if (played.bot->uuid != bot.uuid || played.bot->build != bot.build) {
        return false;
    }
    if (holdSameBytes(played.file, file)) {
        return true;
    }
    // The same document may be written otherwise (spaces, the order of members).
    return isDecoded(*played.bot->id) && played.bot->encode() == bot.encode();
}

void OVBotImportManager::sayImportNotice(const std::string& fileName, const Path& fileUrl, const BotPtr& bot,
                                         FileRole role, const std::optional<Played>& before) {
    // An earlier import of the same file that still waits gives way to this one.
    m_waitingNotices.erase(fileUrl);
    advanceImportNotice(fileUrl, WaitingNotice{fileName, bot, role, before, ++m_noticeSerials});
}

void OVBotImportManager::resumeImportNotice(const Path& fileUrl, std::uint64_t serial) {
    auto waiting = m_waitingNotices.find(fileUrl);
    if (waiting == m_waitingNotices.end() || waiting->second.serial != serial) {
        return;
    }
    WaitingNotice notice = std::move(waiting->second);
    m_waitingNotices.erase(waiting);
    advanceImportNotice(fileUrl, std::move(notice));
}

void OVBotImportManager::advanceImportNotice(const Path& fileUrl, WaitingNotice notice) {
    const NoticeStep step = importNotice(notice.fileName, fileUrl, *notice.bot, notice.role, notice.before);
    if (step.line) {
        ov::logUngated(pf::LogLevel::Warning, *step.line);
        return;
    }
    if (!step.waitFor) {
        return;
    }
    // The copy goes on being decoded on the queue (before the files nobody waits for); the
    // library is asked again once it is delivered, whatever that decode found.
    const std::uint64_t serial = notice.serial;
    if (m_index->addWaiter(*step.waitFor, [weak = weak_from_this(), fileUrl, serial] {
            if (auto library = weak.lock()) {
                library->resumeImportNotice(fileUrl, serial);
            }
        })) {
        m_waitingNotices.insert_or_assign(fileUrl, std::move(notice));
    }
}

OVBotImportManager::NoticeStep OVBotImportManager::importNotice(const std::string& fileName,
                                                                const Path& fileUrl, const OVWMBot& bot,
                                                                FileRole role,
                                                                const std::optional<Played>& before) {
    const auto played = playedOf(bot.uuid);
    if (!played) {
        return {};
    }
    const std::int64_t build = bot.build.value_or(0);
    const std::int64_t playedBuild = played->bot->build.value_or(0);
    const std::string uuid = pf::quotedExcerpt(bot.uuid.value_or(""));
    // A newest copy still being decoded may turn out damaged, and another build play in its place:
    // a line that names it waits for its decode.
    const bool settled = isDecoded(*played->bot->id);
    if (!sameDocument(*played, bot, fileUrl)) {
        if (playedBuild > build) {
            // A file that stands in for the bot's downloads falls back from their newer builds.
            if (role == FileRole::fallback) {
                return {};
            }
            if (!settled) {
                return {.waitFor = played->file};
            }
            // New conversations play the newest build; those pinned to this file's id play it
            // only when no higher build holds that id too.
            const bool ownId = played->bot->id != bot.id && m_cache.count(bot.id.value_or("")) != 0 &&
                               m_cache.at(*bot.id)->build == bot.build;
            return {.line = fileName + " holds build " + std::to_string(build) + " of the bot " + uuid +
                            ", but the bot library holds its build " + std::to_string(playedBuild) + " (" +
                            pf::printable(played->file.string()) + "), which stays the one played" +
                            (ownId ? " in new conversations (those pinned to " + pf::quotedExcerpt(*bot.id) +
                                         " play build " + std::to_string(build) + ")"
                                   : std::string()) +
                            ": raise \"build\" in the file above " + std::to_string(playedBuild) +
                            " to replace it."};
        }
        if (playedBuild == build) {
            if (!settled) {
                return {.waitFor = played->file};
            }
            return {.line = fileName + " differs from the bot library's copy of build " +
                            std::to_string(build) +
                            ", which stays the one played: raise \"build\" in the file to replace it."};
        }
        return {};
    }
    // The file plays: said only when it took the place of another copy of its build.
    if (!before || before->file == played->file || before->bot->build != bot.build ||
        before->bot->uuid != bot.uuid || !pf::FileManager::exists(before->file)) {
        return {};
    }
    Played earlier = *before;
    // The copy played before may still be in the middle of its decode.
    if (auto listed = m_files.find(*earlier.bot->id);
        !isDecoded(*earlier.bot->id) || listed == m_files.end() || listed->second != earlier.file) {
        const OVBotLibraryIndex::Entry* known = m_index->find(earlier.file);
        if (known && known->state == OVBotLibraryIndex::State::pending) {
            return {.waitFor = earlier.file};
        }
        if (!known || known->state != OVBotLibraryIndex::State::decoded) {
            return {};
        }
        earlier.bot = known->bot;
    }
    if (holdSameBytes(earlier.file, fileUrl) || earlier.bot->encode() == bot.encode()) {
        return {};
    }
    return {.line = fileName + " is played from now on in the place of the bot library's " +
                    pf::printable(earlier.file.string()) + ", another file of build " +
                    std::to_string(build) + " of the bot " + uuid +
                    " with other contents: which of two different files of one build plays depends on their "
                    "names. Raise \"build\" in the newer file so that each has a build of its own."};
}

bool OVBotImportManager::holdSameBytes(const Path& file, const Path& other) {
    const auto limit = OVWMBot::documentLimits().maxBytes;
    auto bytes = pf::FileManager::readRegularFile(file, limit);
    auto otherBytes = pf::FileManager::readRegularFile(other, limit);
    return bytes.ok() && otherBytes.ok() && bytes.value() == otherBytes.value();
}

std::optional<pf::Error> OVBotImportManager::copyIntoLibrary(const Path& fileUrl, const Path& target,
                                                             LibraryWrite::Held held, const BotPtr& bot,
                                                             std::optional<Path>& madeWhole) {
    const Path directory = target.parent_path();
    const std::string fileName = pf::printable(fileUrl.filename().string());
    Remedy remedy = Remedy::removeWhatIsInTheWay;
    if (const std::string why = whyNotAFolder(directory, remedy); !why.empty()) {
        return libraryNotWritable(directory, fileName, why, remedy);
    }
    switch (held) {
        case LibraryWrite::Held::thisBuild: {
            // The library keeps its copy of a build. A copy still being decoded that holds the
            // file's very bytes takes the bot decoded already: a start registers every bundle file
            // anew, and its conversations need not wait for the decode queue.
            const OVBotLibraryIndex::Entry* known = m_index->find(target);
            if (known == nullptr || known->state != OVBotLibraryIndex::State::pending) {
                return std::nullopt;
            }
            if (holdSameBytes(target, fileUrl)) {
                m_index->adopt(target, bot);
                madeWhole = target;
                return std::nullopt;
            }
            // Another copy of the build, listed by its identity alone: whether it is a bot at
            // all (a middle cut off or written over shows only in the whole document) decides
            // between keeping it and replacing it, and is decoded now rather than on the queue.
            (void)m_index->decodeNow(target);
            known = m_index->find(target);
            madeWhole = target;
            if (known != nullptr && known->state == OVBotLibraryIndex::State::refused &&
                !isNewerApiVersion(*known->refusal)) {
                return replaceDamagedCopy(fileUrl, target, bot);
            }
            return std::nullopt;
        }
        case LibraryWrite::Held::damaged: {
            // The copy the lists left out comes back whole: announced like a decode that found it.
            madeWhole = target;
            return replaceDamagedCopy(fileUrl, target, bot);
        }
        case LibraryWrite::Held::nothing:
            break;
    }
    auto copied = pf::FileManager::copyIfAbsent(fileUrl, target);
    if (!copied.ok()) {
        return libraryNotWritable(directory, fileName, copied.error());
    }
    if (copied.value()) {
        // The new copy holds the bytes `bot` was decoded from: the library takes it as it is.
        m_index->adopt(target, bot);
    }
    return std::nullopt;
}

std::optional<pf::Error> OVBotImportManager::replaceDamagedCopy(const Path& fileUrl, const Path& target,
                                                                const BotPtr& bot) {
    const Path directory = target.parent_path();
    const std::string fileName = pf::printable(fileUrl.filename().string());
    // The reason the library found, when it has read the copy whole; else it is read now.
    const OVBotLibraryIndex::Entry* known = m_index->find(target);
    std::string why;
    if (known != nullptr && known->state == OVBotLibraryIndex::State::refused && known->refusal) {
        why = known->refusal->localizedDescription;
    } else {
        auto unreadable = readBotFile(target);
        why = unreadable.ok() ? std::string("not a bot") : unreadable.error().localizedDescription;
    }
    auto text = pf::FileManager::readRegularFile(fileUrl, OVWMBot::documentLimits().maxBytes);
    auto written =
        text.ok() ? pf::FileManager::writeAtomic(target, text.value()) : pf::Result<void>(text.error());
    if (!written.ok()) {
        return libraryNotWritable(directory, fileName, written.error());
    }
    // The copy now holds the bytes `bot` was decoded from: its conversations play it at once.
    m_index->adopt(target, bot);
    ov::logUngated(pf::LogLevel::Warning,
                   "The bot library's copy " + pf::printable(target.string()) + " cannot be read (" +
                       pf::excerpt(why, pf::ExcerptKeeps::start, 200) + "): it is replaced with " + fileName +
                       ", the application's file of its build " + std::to_string(bot->build.value_or(0)) +
                       ".");
    return std::nullopt;
}

std::string OVBotImportManager::downloadFileName(const std::string& botUuid, std::int64_t build) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (const char c : botUuid) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || (c == '.' && !name.empty());
        if (plain) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += {'%', kHex[byte >> 4], kHex[byte & 0xF]};
        }
    }
    return name + "_" + std::to_string(build) + ".json";
}

bool OVBotImportManager::isValidBotId(std::string_view id) {
    if (id.empty() || id.size() > 128 || id == "." || id == "..") {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}
