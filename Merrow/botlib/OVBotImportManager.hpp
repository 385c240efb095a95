// The bot library: every bot build the framework may play is one JSON file in the bots
// directory ("bots" in the sandbox's library directory). The library decodes those files
// into a cache keyed by bot id and answers which builds exist, which is the newest build of a
// bot uuid, and which build a conversation plays (pinning the conversation to it).
//
// Each file is read once for each change to it (OVBotLibraryIndex): a reload takes from a new or
// changed file its identity alone (id, uuid, name, build, API version), so the lists, the id
// rules and the newest builds are known at once, while the whole document is decoded on the
// decode queue and delivered to the main loop later. Until then the cache holds the bot's
// identity, loadBot() gives nothing for it and waitForBot() lets the caller wait; a document that
// then fails to decode leaves the library as a damaged copy, with a warning line. Either way the
// library then posts kDidDecodeABotNotification, so that lists and screens show the bot whole
// (or no more).
//
// Files are accepted when they decode as a bot document of API version at most
// BotConstants::apiVersion and carry an id and a build; everything else in the directory is
// skipped. An id names one bot: a bot of another uuid never enters under an id the library
// gives to a bot already (see reloadCache() and idTakenReason()). Downloaded builds are named
// "<uuid>_<build>.json" (downloadFileName()); files imported from the host's bundle
// "<file name>_<build>.json". Every new file enters through addToLibrary(), which checks it
// against the library as it is at that moment, so that no file of one bot takes another's id or name.
// Reading reports no error (an unreadable directory is an empty library); the import says why a copy could
// not be made, and the reload keeps the list of bot copies it could not read (damagedCopies()).
//
// One instance per service context (`shared()`); creating it installs the store model's
// OVBotLookup hook, so a conversation's description can name its bot. Main thread; the only
// part safe on other threads is botsDirectory(), which touches the file system alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Result.hpp"

class OVBotLibraryIndex;

// Posted by the bot library on the default notification centre, on the main loop, when a bot it
// lists by its identity alone (id, uuid, name, build) becomes whole: its document, decoded on the
// decode queue, is delivered, or a registration hands the library the same bytes decoded, decodes
// the copy at once (its bytes differ from the file's) or replaces a damaged copy with the file. The
// library's lists, botForUuid() and isDecoded() already give the whole bot when observers are
// called. The object is the bot's id (a text); the user info holds kDidDecodeABotUuidKey (the
// bot's uuid, a text, when it has one), kDidDecodeABotWholeKey (a bool): false when the
// document turned out not to be a playable bot, and that copy has left the lists, and
// kDidDecodeABotPlayedBuildKey (a std::int64_t): the build the lists hold under that id afterwards,
// the one its conversations play; absent when the id has left the lists. So a damaged newest
// build whose older build of the same id stays listed comes with `whole` false and the older
// build as the one played. Nothing is posted
// for a decode that is dropped (its file changed or left the bots directory before the result
// came back) or stopped (the library was released), nor by a reload that decodes its files at
// once (no decode queue): its bots are whole when it returns.
inline constexpr const char* kDidDecodeABotNotification = "didDecodeABotNotification";
inline constexpr const char* kDidDecodeABotUuidKey = "uuid";
inline constexpr const char* kDidDecodeABotWholeKey = "whole";
inline constexpr const char* kDidDecodeABotPlayedBuildKey = "playedBuild";

class OVBotImportManager : public std::enable_shared_from_this<OVBotImportManager> {
public:
    using Path = std::filesystem::path;
    using BotPtr = std::shared_ptr<const OVWMBot>;

    static std::shared_ptr<OVBotImportManager> shared();

    OVBotImportManager();
    virtual ~OVBotImportManager() = default;
    OVBotImportManager(const OVBotImportManager&) = delete;
    OVBotImportManager& operator=(const OVBotImportManager&) = delete;

    // Every decoded bot, keyed by its id.
    const std::map<std::string, BotPtr>& cache() const { return m_cache; }
    std::map<std::string, BotPtr>& cache() { return m_cache; }

    // <library>/bots, created (with its parents) when it does not exist yet, unless the sandbox
    // has no home (pf::Sandbox::homeError()): then nothing is made, and the library is empty.
    virtual Path botsDirectory() const;

    // The bot of the file at `file`: none when the file cannot be read or decoded, when its
    // API version is absent or above BotConstants::apiVersion, or when it has no id or build.
    // Only a regular file within OVWMBot::documentLimits().maxBytes is read; anything else (a
    // FIFO, a device, a directory, a larger file) is refused unread, with a warning naming it.
    virtual BotPtr botFromFile(const Path& file) const;
    // The same reading, with the reason a file is refused: the reader's or the decoder's own
    // message (what and where), or the missing or unsupported field.
    pf::Result<BotPtr> readBotFile(const Path& file) const;
    // True for readBotFile()'s refusal of a bot of a newer API version than this framework's.
    static bool isNewerApiVersion(const pf::Error& error);

    // True for the import's error when the bots directory cannot take the copy.
    static bool isLibraryNotWritable(const pf::Error& error);

    // A bot copy of the bots directory (a file named "*.json", not hidden) that cannot be read
    // as a bot, with the reason. A copy of a newer API version is not damaged. A bot file whose
    // id another uuid's bot holds is left out too (`idTaken`, with the reason from
    // idTakenReason()), whatever its name.
    struct DamagedCopy {
        Path file;
        std::string reason;
        bool idTaken = false;
        // What the library plays in the copy's place, as its line says it ("build 9 of the bot
        // "kay" is played under its id "kay" in its place"); empty when the library cannot
        // tell whose copy it was, or holds no other build of that bot.
        std::string playedInstead;
    };
    // The damaged and left-out copies the last reloadCache() found, in listing order.
    const std::vector<DamagedCopy>& damagedCopies() const { return m_damagedCopies; }
    // The damaged copies named as downloads of `botUuid` ("<botUuid>_<digits>.json"), read now.
    std::vector<DamagedCopy> damagedCopiesOf(const std::string& botUuid) const;
    // One line for the host: which copy is damaged, why, and what to do.
    static std::string damagedCopyMessage(const DamagedCopy& copy);

    // The checks a bot document passes before it enters the library as the bot `botUuid`:
    // it holds that uuid and every element it names exists. `source` names the document at the
    // start of the message; `role` says where `botUuid` came from ("registered", "requested").
    static std::optional<std::string> refusalOf(const OVWMBot& bot, const std::string& botUuid,
                                                const std::string& source, const std::string& role);
    // One warning, starting with `source`, for each value the bot plays otherwise than written
    // (OVWMBot::unsupportedValues), then for each address of a picture, a GIF, a page or an avatar
    // that the chat does not show as written, judged under the shared HTTP client's policy as it
    // is now (ov::unshownAddresses).
    static std::vector<std::string> warningsOf(const OVWMBot& bot, const std::string& source);

    // The uuid of a cached bot and the file it was read from.
    struct Holder {
        std::optional<std::string> uuid;
        Path file;
    };
    // The holder of every cached bot, by id: what a new bot's id is checked against
    // (idTakenReason()). A copy, so that it may be used on another thread.
    std::map<std::string, Holder> idHolders() const;
    // Why `bot` may not enter the library beside `holders`: a bot of another uuid holds its id
    // (the id, both uuids and the holder's file); none when no other uuid holds it. A bot's id
    // names that bot alone: the cache, a conversation's pin and a download's check go by it.
    static std::optional<std::string> idTakenReason(const OVWMBot& bot,
                                                    const std::map<std::string, Holder>& holders);

    // Reads every entry of the bots directory (hidden ones included) into a new cache: a file
    // unchanged since the last reload is not read again, and a new or changed one is read for
    // its identity, its decoding queued (see above). An id
    // belongs to one uuid: when files of several uuids hold it, the uuid of the file written
    // first (the one the library held first, whatever the files' names; equal times go to the
    // smaller uuid) keeps it, and the others are left out (damagedCopies(), `idTaken`). Among
    // the files of that uuid with that id, the highest build is the one kept and played, whatever
    // the files are named; only between equal builds does the name decide (the one that sorts last).
    virtual void reloadCache();

    // Every cached bot, by ascending build (equal builds by id).
    virtual std::vector<BotPtr> availableBots() const;
    // The newest build of each uuid, ordered by the lowest build each uuid has.
    virtual std::vector<BotPtr> availableLatestBots() const;
    // The newest cached build of `botUuid`, or null.
    virtual BotPtr botForUuid(const std::string& botUuid) const;
    // The highest cached build number of `botUuid`, 0 when there is none.
    virtual std::int64_t lastBotBuild(const std::string& botUuid) const;

    // The bot the stored conversation `conversationId` plays, or null when there is no such
    // conversation or no such bot. A conversation with an empty botId is pinned to the newest
    // build of its uuid (one write transaction of its own); a pinned conversation only ever
    // gets the build it is pinned to, and only while that build is of the conversation's uuid.
    // A bot whose document is still being decoded is not given yet (see waitForBot()).
    virtual BotPtr loadBot(const std::string& conversationId);
    // True when loadBot() gives nothing for `conversationId` only because its bot is still being
    // decoded: `then` runs on the main loop once that decode is delivered (whatever it found).
    // False, and `then` dropped, otherwise. An empty `then` only asks.
    bool waitForBot(const std::string& conversationId, std::function<void()> then);

    // False while the document of the cached bot `botId` is still being decoded: the cache
    // holds its identity alone. kDidDecodeABotNotification says when that ends.
    bool isDecoded(const std::string& botId) const;

    // The queue the documents are decoded on; none decodes each file as the reload reads it.
    void setDecodeQueue(std::optional<pf::DispatchQueue> queue);
    // How many whole documents of the bots directory were decoded (for tests and benchmarks).
    std::size_t decodeCount() const;
    // How many files readBotFile() (and botFromFile()) decoded whole (for tests).
    std::size_t fileDecodeCount() const { return m_fileDecodes.load(); }

    // Copies a bot file of the host's bundle into the bots directory as
    // "<name without extension>_<build>.json" and reloads the cache. An existing copy of that
    // bot and build stays, unless it cannot be read as a bot (damaged): then the file replaces it,
    // with a warning that says so. A copy still being decoded whose bytes differ from the file's
    // is decoded at once to tell which (a damaged middle shows only in the whole document). A
    // file the library then does not play (it holds a higher build of the bot, or another copy
    // of that build with other contents), or that takes the place of another copy of its build
    // with other contents, is said in one warning (sayImportNotice()). A file
    // that is not a playable bot is neither copied nor reloaded, and its reason is returned; a
    // copy that cannot be made is an error (isLibraryNotWritable()) that names the bots
    // directory, the system's reason and what to do, after which the cache is reloaded all the
    // same. The copy goes through addToLibrary(): a file whose id a bot of another uuid holds
    // there, or whose copy's name a file of another bot or build holds (an application's file
    // named like another bot's uuid), is refused with what to do, nothing copied.
    virtual pf::Result<void> copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl);
    // The same import of a file the caller has read already: `bot` is readBotFile(fileUrl)'s bot,
    // so that the file is not decoded again, neither here nor by the reload that lists the copy.
    virtual pf::Result<void> copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl,
                                                                       const BotPtr& bot);
    // What the application's file is to its bot: the build it plays, or the one it falls back on
    // when a download fails (an `onlineWithDefault` registration), whose newer downloads the
    // library plays in its place without a word.
    enum class FileRole { played, fallback };
    // The same import of a file in that role.
    pf::Result<void> copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl, const BotPtr& bot,
                                                               FileRole role);

    // Whether both are regular files within a bot document's size limit that hold the same bytes.
    static bool holdSameBytes(const Path& file, const Path& other);

    // What the library plays of a bot, and from which file.
    struct Played {
        BotPtr bot;
        Path file;
    };
    // Says the one warning of an import of the application's file `fileName` (at `fileUrl`, whose
    // bot is `bot`) into the library, now that it is done, if there is one: the library plays
    // another build (a higher one, unless the file is a fallback) or another copy of its build, or
    // this file took the place of `before` (what the library played of the bot before the import),
    // another copy of its build with other contents. What the library can tell from identities
    // alone is said (or left unsaid) at once. A line that depends on a copy still being decoded
    // (whether that copy is a bot decides which build plays) is said once the decode queue
    // delivers that copy, once: nothing is decoded on the calling thread, and a later import of the
    // same file while it waits takes the place of the earlier one's line.
    void sayImportNotice(const std::string& fileName, const Path& fileUrl, const BotPtr& bot, FileRole role,
                         const std::optional<Played>& before);

    // How a new file enters the bots directory (see addToLibrary()).
    struct LibraryWrite {
        // What the library holds under the file's name when the write comes.
        enum class Held { nothing, thisBuild, damaged };
        // The file's name in the bots directory.
        std::string name;
        // Writes the file at `target`; the error when it could not.
        std::function<std::optional<pf::Error>(const Path& target, Held held)> write;
        // The refusal when a bot of another uuid holds the bot's id (idTakenReason()).
        std::function<pf::Error(const std::string& reason)> idTaken;
        // The refusal when the library's file of that name holds another bot or build; `held`
        // says which ("the bot "x" (build 2)").
        std::function<pf::Error(const Path& file, const std::string& held)> nameTaken;
    };
    // The one way a new bot file enters the library, on the main thread: the library is read
    // again, so that the bot is checked against every file written before it (in the same turn
    // too); a bot whose id a bot of another uuid holds, or whose name a file of another bot or
    // build holds, is refused and nothing is written. Otherwise `write` writes it, and the
    // library is read again so that the next writer sees it. A build that takes over the id of
    // an older build of its bot says so (pinsMoveMessage()), once: when it enters the library.
    pf::Result<void> addToLibrary(const OVWMBot& bot, const LibraryWrite& write);

    // The line written once when a new build of a bot enters the library under the id that its
    // older build `olderBuild` holds: the conversations pinned to that id move to the new build,
    // and how to give each build an id of its own.
    static std::string pinsMoveMessage(const OVWMBot& bot, std::int64_t olderBuild);

    // The file name of a downloaded build: "<uuid>_<build>.json", where every byte of the uuid
    // outside A-Z, a-z, 0-9, '_', '-' and '.' (and a leading '.') is written as "%XX", so that any
    // uuid gives a plain, visible name of its own.
    static std::string downloadFileName(const std::string& botUuid, std::int64_t build);

    // True for an id that may name a file of the bots directory: 1 to 128 characters of
    // A-Z, a-z, 0-9, '.', '_' and '-', and neither "." nor "..".
    static bool isValidBotId(std::string_view id);

private:
    // Copies the bot file, whose bot is `bot`, into the bots directory as `target`, which holds
    // `held` (see the import above); the error when the directory cannot take it. `madeWhole` is
    // set to `target` when the copy was still being decoded and takes `bot` instead.
    std::optional<pf::Error> copyIntoLibrary(const Path& fileUrl, const Path& target, LibraryWrite::Held held,
                                             const BotPtr& bot, std::optional<Path>& madeWhole);
    // Writes the application's file over the damaged library copy `target` of its build, says so
    // in a warning, and takes `bot` (decoded from those bytes) as the copy's bot.
    std::optional<pf::Error> replaceDamagedCopy(const Path& fileUrl, const Path& target, const BotPtr& bot);
    // What a damaged copy's line says the library plays in its place (DamagedCopy::playedInstead),
    // from the identity read from the copy.
    std::string playedInsteadOf(const BotPtr& identity) const;
    // Applies the library's rules to the files of the last listing, as the index knows them.
    void rebuildCache();
    // A decode delivered after its reload: the cache is rebuilt, a damaged copy named, and the
    // change announced (kDidDecodeABotNotification).
    void decodeDelivered(const Path& file);
    // Posts kDidDecodeABotNotification for the bot of `file`, when the library lists it whole.
    void announceWhole(const Path& file) const;
    // What the library plays of `botUuid` (its newest build) and from which file, none when it
    // lists no build of it.
    std::optional<Played> playedOf(const std::optional<std::string>& botUuid) const;
    // An import's warning as the library stands now (see sayImportNotice()): the line, if any, or
    // the copy still being decoded that it must wait for to tell.
    struct NoticeStep {
        std::optional<std::string> line;
        std::optional<Path> waitFor;
    };
    NoticeStep importNotice(const std::string& fileName, const Path& fileUrl, const OVWMBot& bot,
                            FileRole role, const std::optional<Played>& before);
    // An import's warning that waits for a decode, by the application's file.
    struct WaitingNotice {
        std::string fileName;
        BotPtr bot;
        FileRole role = FileRole::played;
        std::optional<Played> before;
        // Tells this import's wait from an earlier import's of the same file.
        std::uint64_t serial = 0;
    };
    // Takes up the waiting warning of `fileUrl` once the copy it waited for is delivered.
    void resumeImportNotice(const Path& fileUrl, std::uint64_t serial);
    // Says `notice` if the library can tell it now, or waits (again) for the copy it needs.
    void advanceImportNotice(const Path& fileUrl, WaitingNotice notice);
    // Whether the library's `played` holds the document of `bot`, read from `file`.
    bool sameDocument(const Played& played, const OVWMBot& bot, const Path& file);
    std::shared_ptr<OVBotLibraryIndex> m_index;
    std::vector<Path> m_listing;

    std::map<std::string, BotPtr> m_cache;
    // The file each bot of the cache was read from, by id.
    std::map<std::string, Path> m_files;
    std::vector<DamagedCopy> m_damagedCopies;
    std::map<Path, WaitingNotice> m_waitingNotices;
    std::uint64_t m_noticeSerials = 0;
    mutable std::atomic<std::size_t> m_fileDecodes{0};
};
