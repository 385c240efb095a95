#include "Merrow/botlib/OVBotLibraryIndex.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>
#include <type_traits>
#include <utility>

#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace {

namespace fs = std::filesystem;

// A bot of the identity members alone, read with the decoder's rules.
pf::Result<OVBotLibraryIndex::BotPtr> identityOf(const pf::Value& identity) {
    return pf::decoding([&]() -> OVBotLibraryIndex::BotPtr {
        auto bot = std::make_shared<OVWMBot>();
        bot->id = ov::decoding::optionalString(identity, "id");
        bot->uuid = ov::decoding::optionalString(identity, "uuid");
        bot->name = ov::decoding::optionalString(identity, "name");
        bot->build = ov::decoding::optionalInt(identity, "build");
        bot->majorVersion = ov::decoding::optionalInt(identity, "majorVersion");
        bot->apiVersion = ov::decoding::optionalInt(identity, "apiVersion");
        return bot;
    });
}

std::optional<OVBotLibraryIndex::FileKey> keyOf(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::nullopt;
    }
    const auto nanos = [](const timespec& t) {
        return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(t.tv_nsec);
    };
    return OVBotLibraryIndex::FileKey{
        static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
        static_cast<std::int64_t>(info.st_size), nanos(info.st_mtim), nanos(info.st_ctim)};
}

// Collects the identity members of the root object from the parser's tokens, building
// nothing for the values below it. The parse goes to the end of the root, or to its first fault,
// so that an identity member named twice before it is refused, as the decoder refuses it.
class IdentityReader : public nlohmann::json_sax<nlohmann::json> {
public:
    bool null() override { return put(pf::Value()); }
    bool boolean(bool b) override { return put(pf::Value(b)); }
    bool number_integer(number_integer_t i) override { return put(pf::Value(static_cast<long long>(i))); }
    bool number_unsigned(number_unsigned_t u) override {
        return put(pf::Value(static_cast<unsigned long long>(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return put(pf::Value(d)); }
    bool string(string_t& s) override { return put(pf::Value(std::move(s))); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        if (m_depth == 0) {
            m_rootIsObject = true;
        }
        ++m_depth;
        return true;
    }
    bool key(string_t& k) override {
        if (m_depth == 1) {
            m_key = std::move(k);
        }
        return true;
    }
    bool end_object() override {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override {
        ++m_depth;
        if (m_depth == 1) {
            rootStandIn = "[]";
            return false;
        }
        return true;
    }
    bool end_array() override {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        error = "invalid JSON at byte " + std::to_string(position) + ": " + pf::excerpt(e.what());
        return false;
    }

    // True once every identity member was read.
    bool sawEveryMember() const { return m_seen.size() == OVWMBot::identityMembers().size(); }

    pf::Value identity = pf::Value::object();
    // Set when the root names an identity member twice.
    std::optional<pf::Error> repeated;
    bool m_rootIsObject = false;
    // The parser's fault, when it met one.
    std::string error;
    // The decoder's wording for a root of this kind, when it is not an object.
    std::string rootStandIn;

private:
    bool put(pf::Value value) {
        if (m_depth == 0) {
            rootStandIn = "0";
            return false;
        }
        if (m_depth != 1) {
            return true;
        }
        if (OVWMBot::isIdentityMember(m_key)) {
            if (!m_seen.insert(m_key).second) {
                repeated = OVWMBot::repeatedIdentityMemberError(m_key);
                return false;
            }
            identity[m_key] = std::move(value);
        }
        return true;
    }

    std::size_t m_depth = 0;
    std::string m_key;
    std::set<std::string, std::less<>> m_seen;
};

// Reads the identity members of a well-formed document at the speed of a byte scan: the
// values below the root are stepped over by their brackets and quotes alone, and only the
// identity members' own values are parsed. Every member of the root is looked at, so that one
// named twice is refused (repeatedIdentityMemberError()), as the decoder refuses it. None when
// the text is not shaped as expected (a fault, a root that is not an object): the token reader
// then says why, as the decoder would.
class IdentityScanner {
public:
    explicit IdentityScanner(std::string_view text) : m_text(text) {}

    std::optional<pf::Result<pf::Value>> scan() {
        pf::Value identity = pf::Value::object();
        std::set<std::string, std::less<>> seen;
        if (!skipSpace() || m_text[m_at] != '{') {
            return std::nullopt;
        }
        ++m_at;
        if (skipSpace() && m_text[m_at] == '}') {
            return pf::Result<pf::Value>(std::move(identity));
        }
        while (true) {
            const std::size_t keyStart = m_at;
            if (!skipSpace() || m_text[m_at] != '"' || !skipString()) {
                return std::nullopt;
            }
            auto key = parsed(m_text.substr(keyStart, m_at - keyStart));
            if (!key || !key->is_string() || !skipSpace() || m_text[m_at] != ':') {
                return std::nullopt;
            }
            ++m_at;
            if (!skipSpace()) {
                return std::nullopt;
            }
            const std::size_t valueStart = m_at;
            if (!skipValue()) {
                return std::nullopt;
            }
            const std::string name = key->get<std::string>();
            if (OVWMBot::isIdentityMember(name)) {
                auto value = parsed(m_text.substr(valueStart, m_at - valueStart));
                if (!value) {
                    return std::nullopt;
                }
                if (!seen.insert(name).second) {
                    return pf::Result<pf::Value>(OVWMBot::repeatedIdentityMemberError(name));
                }
                identity[name] = valueOf(*value);
            }
            if (!skipSpace()) {
                return std::nullopt;
            }
            if (m_text[m_at] == '}') {
                ++m_at;
                return pf::Result<pf::Value>(std::move(identity));
            }
            if (m_text[m_at] != ',') {
                return std::nullopt;
            }
            ++m_at;
        }
    }

private:
    // Moves past white space; false at the end of the text.
    bool skipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\r' ||
                                        m_text[m_at] == '\t')) {
            ++m_at;
        }
        return m_at < m_text.size();
    }
    // From an opening quote to just past its closing one.
    bool skipString() {
        for (++m_at; m_at < m_text.size(); ++m_at) {
            if (m_text[m_at] == '\\') {
                ++m_at;
            } else if (m_text[m_at] == '"') {
                ++m_at;
                return true;
            }
        }
        return false;
    }
    // Past one value: a string, a nested object or array (by its brackets), or a literal.
    bool skipValue() {
        const char first = m_text[m_at];
        if (first == '"') {
            return skipString();
        }
        if (first != '{' && first != '[') {
            while (m_at < m_text.size() && m_text[m_at] != ',' && m_text[m_at] != '}' &&
                   m_text[m_at] != ' ' && m_text[m_at] != '\n' && m_text[m_at] != '\r' &&
                   m_text[m_at] != '\t') {
                ++m_at;
            }
            return true;
        }
        std::size_t depth = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                if (!skipString()) {
                    return false;
                }
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                ++m_at;
                return true;
            }
            ++m_at;
        }
        return false;
    }
    static std::optional<nlohmann::json> parsed(std::string_view slice) {
        auto value = nlohmann::json::parse(slice.begin(), slice.end(), nullptr, false);
        if (value.is_discarded()) {
            return std::nullopt;
        }
        return value;
    }
    // The member as the decoder sees it: a scalar as it is, a container as an empty one of its kind.
    static pf::Value valueOf(const nlohmann::json& value) {
        switch (value.type()) {
            case nlohmann::json::value_t::string:
                return pf::Value(value.get<std::string>());
            case nlohmann::json::value_t::boolean:
                return pf::Value(value.get<bool>());
            case nlohmann::json::value_t::number_integer:
                return pf::Value(value.get<long long>());
            case nlohmann::json::value_t::number_unsigned:
                return pf::Value(value.get<unsigned long long>());
            case nlohmann::json::value_t::number_float:
                return pf::Value(value.get<double>());
            case nlohmann::json::value_t::object:
                return pf::Value::object();
            case nlohmann::json::value_t::array:
                return pf::Value::array();
            default:
                return pf::Value();
        }
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

pf::Result<OVBotLibraryIndex::BotPtr> OVBotLibraryIndex::checkedIdentity(pf::Result<BotPtr> bot) {
    if (!bot.ok()) {
        return bot.error();
    }
    const BotPtr& decoded = bot.value();
    if (!decoded->apiVersion) {
        return ov::localizedError("The bot has no \"apiVersion\".");
    }
    if (*decoded->apiVersion > BotConstants::apiVersion) {
        return ov::localizedError("The bot's API version " + std::to_string(*decoded->apiVersion) +
                                      " is above the current API version " +
                                      std::to_string(BotConstants::apiVersion) +
                                      ": the bot needs a newer version of this framework. Update the "
                                      "framework, or use a build of the bot made for API version " +
                                      std::to_string(BotConstants::apiVersion) + " or lower.",
                                  OVBotLibraryIndex::kNewerApiVersionCode);
    }
    // The cache is keyed by id and ordered by build: a bot without either has no place in it.
    if (!decoded->id) {
        return ov::localizedError("The bot has no \"id\".");
    }
    if (!decoded->build) {
        return ov::localizedError("The bot has no \"build\".");
    }
    return decoded;
}

pf::Result<OVBotLibraryIndex::BotPtr> OVBotLibraryIndex::readIdentity(std::string_view text) {
    if (auto identity = IdentityScanner(text).scan()) {
        if (!identity->ok()) {
            return identity->error();
        }
        return identityOf(identity->value());
    }
    IdentityReader reader;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                           nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!reader.rootStandIn.empty()) {
        // The root must be an object: the decoder says why this one is not, in its own words,
        // from a stand-in of the same kind.
        auto decoded = OVWMBot::decode(reader.rootStandIn);
        return decoded.ok() ? pf::Result<BotPtr>(ov::localizedError("The bot file is not an object."))
                            : pf::Result<BotPtr>(decoded.error());
    }
    if (reader.repeated) {
        return *reader.repeated;
    }
    // A document damaged after all its identity members is listed by them until its decode
    // refuses it, as the decode of its whole text tells why.
    if (!parsed && !reader.sawEveryMember()) {
        return pf::Error{pf::kJsonErrorDomain, 1, reader.error.empty() ? "invalid JSON" : reader.error};
    }
    return identityOf(reader.identity);
}

std::optional<std::string> OVBotLibraryIndex::identityChange(const OVWMBot& listed, const OVWMBot& decoded) {
    // Each member as the bot's document writes it; "none" when it has none.
    const auto text = [](const auto& member) -> std::string {
        if (!member) {
            return "none";
        }
        if constexpr (std::is_same_v<std::decay_t<decltype(*member)>, std::string>) {
            return pf::quotedExcerpt(*member);
        } else {
            return std::to_string(*member);
        }
    };
    std::vector<std::string> holds;
    std::vector<std::string> listedAs;
    const auto compare = [&](std::string_view name, const auto& listedMember, const auto& decodedMember) {
        if (listedMember != decodedMember) {
            holds.push_back("\"" + std::string(name) + "\" " + text(decodedMember));
            listedAs.push_back("\"" + std::string(name) + "\" " + text(listedMember));
        }
    };
    compare("id", listed.id, decoded.id);
    compare("uuid", listed.uuid, decoded.uuid);
    compare("name", listed.name, decoded.name);
    compare("build", listed.build, decoded.build);
    compare("majorVersion", listed.majorVersion, decoded.majorVersion);
    compare("apiVersion", listed.apiVersion, decoded.apiVersion);
    if (holds.empty()) {
        return std::nullopt;
    }
    return "its whole document decodes with " + pf::listed(holds) + ", not with the " + pf::listed(listedAs) +
           " it was listed under";
}

std::string OVBotLibraryIndex::sizeLimitAdvice() {
    return "a bot file holds at most " + std::to_string(OVWMBot::documentLimits().maxBytes >> 20) +
           " MiB: make it smaller, for example by letting the messages that show the same text name one "
           "text with their \"textId\"";
}

pf::Result<std::string> OVBotLibraryIndex::readDocument(const std::filesystem::path& file) {
    auto text = pf::FileManager::readRegularFile(file, OVWMBot::documentLimits().maxBytes);
    if (!text.ok()) {
        pf::Error error = text.error();
        if (error.domain == pf::kFileErrorDomain && error.code == EFBIG) {
            error.localizedDescription += " (" + sizeLimitAdvice() + ")";
        }
        ov::logWarning("Bots folder: " + error.localizedDescription);
        return error;
    }
    return text;
}

const OVBotLibraryIndex::Entry& OVBotLibraryIndex::refresh(const Path& file) {
    Slot& slot = m_slots[file];
    const std::optional<FileKey> key = keyOf(file);
    if (key && slot.entry.key == key) {
        return slot.entry;
    }
    // A new read: waiters of the old one wait for this one.
    std::vector<std::function<void()>> waiters = beginRead(file, slot, key);
    auto text = readDocument(file);
    if (!text.ok()) {
        slot.entry.refusal = text.error();
    } else if (auto identity = checkedIdentity(readIdentity(text.value())); !identity.ok()) {
        slot.entry.refusal = identity.error();
    } else {
        slot.entry.state = State::pending;
        slot.entry.bot = identity.value();
        // Without a decode queue this delivers at once.
        startDecode(file, slot, std::make_shared<const std::string>(std::move(text.value())));
    }
    if (slot.entry.state == State::pending) {
        for (auto& waiter : waiters) {
            slot.entry.waiters.push_back(std::move(waiter));
        }
    } else {
        for (auto& waiter : waiters) {
            pf::post(std::move(waiter));
        }
    }
    return slot.entry;
}

const OVBotLibraryIndex::Entry* OVBotLibraryIndex::find(const Path& file) const {
    auto it = m_slots.find(file);
    return it != m_slots.end() ? &it->second.entry : nullptr;
}

bool OVBotLibraryIndex::addWaiter(const Path& file, std::function<void()> waiter) {
    auto it = m_slots.find(file);
    if (it == m_slots.end() || it->second.entry.state != State::pending) {
        return false;
    }
    it->second.entry.waiters.push_back(std::move(waiter));
    // Somebody waits for this file: its decode goes before those of the files nobody waits for.
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    auto& jobs = m_shared->jobs;
    auto job = std::find_if(jobs.begin(), jobs.end(), [&](const Job& queued) { return queued.file == file; });
    if (job != jobs.end() && job != jobs.begin()) {
        Job waited = std::move(*job);
        jobs.erase(job);
        jobs.push_front(std::move(waited));
    }
    return true;
}

std::vector<std::function<void()>> OVBotLibraryIndex::beginRead(const Path& file, Slot& slot,
                                                                std::optional<FileKey> key) {
    std::vector<std::function<void()>> waiters = std::move(slot.entry.waiters);
    slot.entry = Entry{};
    slot.entry.key = key;
    slot.serial = ++m_serials;
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(file, ec);
    slot.entry.written = ec ? fs::file_time_type::max() : written;
    return waiters;
}

void OVBotLibraryIndex::dropQueuedDecode(const Path& file) {
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    std::erase_if(m_shared->jobs, [&](const Job& job) { return job.file == file; });
}

bool OVBotLibraryIndex::decodeNow(const Path& file) {
    auto it = m_slots.find(file);
    if (it == m_slots.end() || it->second.entry.state != State::pending ||
        keyOf(file) != it->second.entry.key) {
        return false;
    }
    Slot& slot = it->second;
    dropQueuedDecode(file);
    // A decode of this read already under way on the queue is let go: its result comes back
    // under the old serial and is dropped.
    slot.serial = ++m_serials;
    auto text = readDocument(file);
    deliver(file, slot.serial,
            text.ok() ? decode(*m_shared, text.value()) : pf::Result<BotPtr>(text.error()));
    for (auto& waiter : std::exchange(slot.entry.waiters, {})) {
        pf::post(std::move(waiter));
    }
    return true;
}

void OVBotLibraryIndex::adopt(const Path& file, BotPtr bot) {
    Slot& slot = m_slots[file];
    std::vector<std::function<void()>> waiters = beginRead(file, slot, keyOf(file));
    slot.entry.state = State::decoded;
    slot.entry.bot = std::move(bot);
    dropQueuedDecode(file);
    for (auto& waiter : waiters) {
        pf::post(std::move(waiter));
    }
}

void OVBotLibraryIndex::keepOnly(const std::vector<Path>& files) {
    const std::set<Path> kept(files.begin(), files.end());
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (kept.count(it->first)) {
            ++it;
            continue;
        }
        // A file that is gone is not decoded any more: its waiters find what is left.
        for (auto& waiter : it->second.entry.waiters) {
            pf::post(std::move(waiter));
        }
        dropQueuedDecode(it->first);
        it = m_slots.erase(it);
    }
}

OVBotLibraryIndex::~OVBotLibraryIndex() {
    // Before the decode queue is let go of (which waits for its worker), so that the worker
    // finds nothing more to do; the texts still queued are let go of at once.
    m_shared->stopped = true;
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->jobs.clear();
}

pf::Result<OVBotLibraryIndex::BotPtr> OVBotLibraryIndex::decode(Shared& shared, std::string_view text) {
    ++shared.decodes;
    return checkedIdentity(
        OVWMBot::decode(text, [&shared] { return shared.stopped.load(std::memory_order_relaxed); }));
}

void OVBotLibraryIndex::startDecode(const Path& file, Slot& slot, std::shared_ptr<const std::string> text) {
    if (!m_queue) {
        deliver(file, slot.serial, decode(*m_shared, *text));
        return;
    }
    // A decode still queued for the file's old content would only be dropped on delivery.
    dropQueuedDecode(file);
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->jobs.push_back(Job{file, slot.serial, std::move(text)});
    }
    m_queue->async([weak = weak_from_this(), shared = m_shared] { runNextDecode(weak, shared); });
}

void OVBotLibraryIndex::runNextDecode(const std::weak_ptr<OVBotLibraryIndex>& weak,
                                      const std::shared_ptr<Shared>& shared) {
    Job job;
    {
        const std::lock_guard<std::mutex> lock(shared->mutex);
        // Once the library has ended, what is still queued is dropped unread. A task finds no
        // job when the job it was queued for was dropped for a newer read of the same file.
        if (shared->stopped || shared->jobs.empty()) {
            return;
        }
        job = std::move(shared->jobs.front());
        shared->jobs.pop_front();
    }
    auto decoded = decode(*shared, *job.text);
    // A decode that was running when the library ended stops early: its result is dropped.
    if (shared->stopped) {
        return;
    }
    pf::post([weak, file = std::move(job.file), serial = job.serial, decoded = std::move(decoded)]() mutable {
        if (auto index = weak.lock()) {
            index->delivered(file, serial, std::move(decoded));
        }
    });
}

void OVBotLibraryIndex::delivered(const Path& file, std::uint64_t serial, pf::Result<BotPtr> decoded) {
    deliver(file, serial, std::move(decoded));
    auto it = m_slots.find(file);
    if (it == m_slots.end() || it->second.serial != serial) {
        return;
    }
    auto waiters = std::move(it->second.entry.waiters);
    if (m_onDelivered) {
        m_onDelivered(file);
    }
    for (auto& waiter : waiters) {
        waiter();
    }
}

void OVBotLibraryIndex::deliver(const Path& file, std::uint64_t serial, pf::Result<BotPtr> decoded) {
    auto it = m_slots.find(file);
    if (it == m_slots.end() || it->second.serial != serial) {
        // The file changed or left the directory meanwhile: its new read decodes it again.
        return;
    }
    Entry& entry = it->second.entry;
    // The lists named the file by its identity until now: a bot that turns out to be another
    // one is left out, as a download of another bot is.
    if (decoded.ok() && entry.bot) {
        if (auto change = identityChange(*entry.bot, *decoded.value())) {
            decoded = ov::localizedError(*change);
        }
    }
    if (decoded.ok()) {
        entry.state = State::decoded;
        entry.bot = decoded.value();
    } else {
        entry.state = State::refused;
        entry.identity = std::move(entry.bot);
        entry.refusal = decoded.error();
    }
}
