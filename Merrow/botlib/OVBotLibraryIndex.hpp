// What the bot library knows of each file of its bots directory, kept from one reload to the
// next so that a file is read and decoded once for each change to it.
//
// A file is known by its path and by what the system says of it (device, inode, size, times
// of the last write and the last status change): while these stay, its entry stays. A new or
// changed file is read once on the calling thread, and only its identity is taken from it (the
// top-level members of OVWMBot::identityMembers(), read as a stream of tokens to the end of the
// root, so that a document that names one of them twice is refused, as the decoder refuses it; a
// document damaged after all six is listed by them until its decode refuses it): the library's
// lists need nothing more. The whole document is decoded on the decode queue,
// and the result comes back to the main loop, where the entry turns from `pending` into
// `decoded` (the bot) or `refused` (the reason), and whoever waits for it is called. A decoded
// bot whose identity is not the one the file was listed under is refused too, with both named
// (identityChange()). Without a decode queue (the default on a main loop in virtual
// time, as in tests), a file is decoded at once when it is read.
//
// The index keeps its own list of the decodes to run, in the order of the reads, and each task
// it gives the decode queue runs the first of them: a file somebody waits for (addWaiter()) moves
// to the front, so that a conversation waits for its own bot only, not for the larger files read
// before it. A read of a changed file drops the decode still queued for its old content.
//
// Main thread, except the decoding itself, which touches only the bytes it is given. Owned by
// the bot library; posted work holds it weakly, so destroying it drops what is not delivered.
// Destroying it also stops the decodes nobody will read: the queued ones are dropped unread,
// and the running one stops at its next value or element, so that a release of the library, or
// the exit that ends it, does not wait for the decode of a large document.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Result.hpp"

class OVBotLibraryIndex : public std::enable_shared_from_this<OVBotLibraryIndex> {
public:
    using Path = std::filesystem::path;
    using BotPtr = std::shared_ptr<const OVWMBot>;

    // What the system says of a file; equal keys mean an unchanged file.
    struct FileKey {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t writtenNanos = 0;
        std::int64_t changedNanos = 0;
        bool operator==(const FileKey&) const = default;
    };

    enum class State { pending, decoded, refused };

    struct Entry {
        // None when the file could not be looked at: such an entry is read again each time.
        std::optional<FileKey> key;
        std::filesystem::file_time_type written;
        State state = State::refused;
        // The identity read from the file while `pending`, the whole bot once `decoded`.
        BotPtr bot;
        // The identity read from the file, kept once its decode refused it: whose copy is damaged.
        BotPtr identity;
        // Why the file is not a playable bot, once `refused`.
        std::optional<pf::Error> refusal;
        // Called on the main loop once a pending decode is delivered.
        std::vector<std::function<void()>> waiters;
    };

    // The error code of checkedIdentity()'s refusal of a bot of a newer API version.
    static constexpr std::int64_t kNewerApiVersionCode = 1;

    // The whole bot or its identity passes the library's checks: an "apiVersion" that is
    // present and not above this framework's, an "id" and a "build". The bot, or the reason.
    static pf::Result<BotPtr> checkedIdentity(pf::Result<BotPtr> bot);
    // The text of a library file: only a regular file within the decoder's own size limit (a FIFO
    // would block start-up and a huge file would be read whole only to be refused). A refusal is
    // written to the log, a file over the limit with how to make it smaller.
    static pf::Result<std::string> readDocument(const std::filesystem::path& file);
    // What a refusal of a file over that limit adds: the limit and how to make a bot file smaller.
    static std::string sizeLimitAdvice();
    // The identity fields of the bot document `text` (see above), or why they cannot be read: a
    // fault of its root or of an identity member (one named twice before any fault included), and
    // a fault of its JSON before all six identity members were read, are reported as the decoder
    // reports them.
    static pf::Result<BotPtr> readIdentity(std::string_view text);
    // Why the decoded bot `decoded` is not the one its file was listed under, `listed` (a
    // different "id", "uuid", "name", "build", "majorVersion" or "apiVersion"), naming both;
    // none when the two agree.
    static std::optional<std::string> identityChange(const OVWMBot& listed, const OVWMBot& decoded);

    // The decode queue; none decodes each file as it is read.
    void setDecodeQueue(std::optional<pf::DispatchQueue> queue) { m_queue = std::move(queue); }
    // Called on the main loop after a decode delivered later than its read, with the file.
    void setOnDelivered(std::function<void(const Path&)> onDelivered) {
        m_onDelivered = std::move(onDelivered);
    }

    // The entry of `file`, read again only when the file changed since the last refresh.
    const Entry& refresh(const Path& file);
    // The entry of `file` as last refreshed, or null.
    const Entry* find(const Path& file) const;
    // Adds a waiter to the pending entry of `file`, whose decode, when it has not begun, runs next;
    // false (nothing added) when the entry is not pending.
    bool addWaiter(const Path& file, std::function<void()> waiter);
    // Decodes the pending file `file` at once, on the main thread, rather than on the decode
    // queue: for a caller that cannot go on without knowing whether it is a playable bot. Its
    // queued decode is dropped, one under way is not delivered, and its waiters are posted. False
    // (nothing done) when the entry is not pending or the file changed since it was read.
    bool decodeNow(const Path& file);
    // Takes `bot`, decoded from exactly the bytes just written to `file`, as that file's entry, so
    // that the next refresh neither reads nor decodes the file again.
    void adopt(const Path& file, BotPtr bot);
    // Forgets the entries of files that are not in `files`.
    void keepOnly(const std::vector<Path>& files);

    // How many whole documents this index decoded (for tests and benchmarks).
    std::size_t decodeCount() const { return m_shared->decodes.load(); }

    OVBotLibraryIndex() = default;
    ~OVBotLibraryIndex();
    OVBotLibraryIndex(const OVBotLibraryIndex&) = delete;
    OVBotLibraryIndex& operator=(const OVBotLibraryIndex&) = delete;

private:
    struct Slot {
        Entry entry;
        // Tells a delivered decode from the read it was made for.
        std::uint64_t serial = 0;
    };

    // A decode to run: the text read from `file` for the read `serial`.
    struct Job {
        Path file;
        std::uint64_t serial = 0;
        std::shared_ptr<const std::string> text;
    };

    // What the decode queue's work shares with the index: it may outlive the index.
    struct Shared {
        // Raised when the index ends: the decodes stop, and nothing more is delivered.
        std::atomic<bool> stopped{false};
        std::atomic<std::size_t> decodes{0};
        // The decodes not begun yet, the next one first; each task of the decode queue takes one.
        std::mutex mutex;
        std::deque<Job> jobs;
    };

    // Starts a new read of `file` into `slot`: a new entry of `key`, with the file's write time;
    // returns the waiters of the read it replaces.
    std::vector<std::function<void()>> beginRead(const Path& file, Slot& slot, std::optional<FileKey> key);
    // Drops the decode queued for `file` and not begun, if any.
    void dropQueuedDecode(const Path& file);
    void startDecode(const Path& file, Slot& slot, std::shared_ptr<const std::string> text);
    // Runs the first queued decode on the decode queue's thread and posts its result.
    static void runNextDecode(const std::weak_ptr<OVBotLibraryIndex>& weak,
                              const std::shared_ptr<Shared>& shared);
    // Called on the main loop with a decode that was queued.
    void delivered(const Path& file, std::uint64_t serial, pf::Result<BotPtr> decoded);
    void deliver(const Path& file, std::uint64_t serial, pf::Result<BotPtr> decoded);
    static pf::Result<BotPtr> decode(Shared& shared, std::string_view text);

    std::map<Path, Slot> m_slots;
    std::uint64_t m_serials = 0;
    std::optional<pf::DispatchQueue> m_queue;
    std::function<void(const Path&)> m_onDelivered;
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
