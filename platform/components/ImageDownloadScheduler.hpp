// Decides when each picture download of an image pipeline runs: the line, the places, the room
// and the stall watch. It neither fetches nor decodes: the pipeline tells it what happens to a
// load (it comes, its request is sent, bytes arrive, it is held for room or granted room, its
// transfer ends, it goes), and it answers with the steps the pipeline carries out (start a
// download, send one back, fail one, forget one kept for nobody). It is never called back while
// it decides, so that each call leaves it whole before any step runs.
//
// Each load is in one state:
// - in line: waiting for a place, with no transfer and no connection of its own;
// - downloading: it holds a place; it may wait in the HTTP client for its host's turn (until
//   its request is sent), or be held by the budget for room (its transfer paused);
// - waiting for room: it was sent back, holds no bytes and no place, and waits in the budget's
//   line for room for the whole share it had asked for; once that is granted (counted as held,
//   so that it starts again sure of it) it goes back into line, in its old order;
// - in: its bytes are in (it holds no place; the pipeline decodes it).
// A load that no view wants any more is "kept for nobody" in whatever state it is, for a short
// while (the pipeline's timer); it gives its place and its room up first.
//
// The places: at most `mostDownloads` downloads at once, and at most `mostToAHost` to one host
// (scheme, host and port), the HTTP client's own bound, so that a download's request goes to its
// server as soon as it starts. One step starts loads from the line: in the order they came, and
// a load whose host has no place left leaves its turn to those behind it whose host has one. The
// line is kept by host, with the hosts that have a place ordered by their first load, so that
// admitting, starting, finishing and dropping a load cost the log of the hosts, whatever the
// number of loads waiting. A load that comes while every place it could take is held by a
// download kept for nobody takes that place at once; one already in line, at the next watch.
//
// The room: every change of what a download counts goes through the budget (ImageByteBudget),
// which keeps the one line of those waiting for room, never passes over one without bound and
// never passes its bound. One step sends a download back: when room is wanted, the downloads kept
// for nobody give theirs up first; then, when nothing that runs holds bytes and none of the held
// can go on, the one holding the fewest bytes goes back to wait for room (ImageByteBudget::stuck);
// and a download held for room for a turn of kTurn seconds gives its place, and its bytes, up to
// a load in line that could take the place, or when they would let a download waiting for room
// go on (ImageByteBudget::wouldLetIn), the fewest bytes first. A picture fails for the
// budget only when it alone needs more than the whole budget. What a picture's downloads take in
// all stays bounded: one sent back starts again with room for all it had asked for, so a picture
// whose length is announced is fetched at most twice, and one whose length is not known starts
// again with room for twice the bytes it had reached.
//
// The stall watch: a download's stall clock runs only while its server is asked for bytes and
// can send them, from the sending of its request, and never while the budget holds its transfer
// nor while a redirect's next hop waits to be sent (one clock through all its hops);
// a download whose arrivals its transport does not report is never told sent, and never judged.
// While other loads wait for a place or for room, a download that took less than kStalledBytes
// in kStalled seconds of that clock fails (its server failed it), when a load could take its
// place or its room; one load each. A slow network is not taken for a slow server: the watch
// keeps what all the downloads took together, and a download that took its share of that
// (kLeastOfShare) while they took at least kSlowestNetworkBytes in kStalled seconds and about as
// much as at best in the last kLately seconds (kNearBest) is the network's, not stalled: it keeps
// its place, and gives only its room up to a load held for room. One that took far less than
// the others, or while the downloads take far less than the network carried lately, or less than
// kSlowestNetworkBytes together, is its server's. Downloads that all send exactly as a slow
// network would are taken for one. What all took is noted at most once every kWatchEvery
// seconds, so that a look costs the downloads and the notes of the last kLately seconds, and what
// a download takes costs nothing more. A download that keeps room it has not filled while others
// are held has it taken back after a turn of kTurn seconds.
//
// The link: when the downloads share one link (Limits::linkWindow, a real network), few of them
// take it at once, as a browser keeps few image downloads in flight on a slow connection: the
// connections that share one bottleneck never each receive an even share every few seconds (one
// takes its first window, then waits behind the others in the link's queue, or recovers a loss),
// so that many at once on a slow link leave some with next to nothing for longer than the stall
// time, and the first pictures asked come last. The window is the number of downloads that take
// the link at once. A busy time (from a download starting after none was under way for a look's
// time) starts with kFirstWindow, and one more for each download that ended before the first
// look. From the first look a second into it, the window is one download for each kSteadyBytes
// the link carries in kStalled seconds, at the lower of its rate over the last kStalled and over
// the last kRecent seconds (so that a falling rate shrinks it at once), and never less than
// kFirstWindow; while the link carries less than that steady pace over both, it is not what holds
// the downloads back, and the window doubles at each look. A download takes no part of the
// window while held for room, kept for nobody, silent (its server sent less than kSilentBytes
// since its request, while the others took less than a steady pace), or below the stall pace
// over its last kStalled seconds: those hold no share of the link that others wait for. A load
// waits in line while the window is full, and the stall watch counts a full window as every place
// taken. Servers slower than the link would hold its window as long as they keep above the stall
// pace: at each look where every download taking part of the window took less than a steady pace
// (kSteadyBytes over kStalled seconds) since the last, the link is not what they wait on, and the
// first loads in line of two hosts with none under way start beyond the window at each look,
// unless they started before (they were sent back).
// On a link that carries at least kSlowestNetworkBytes in kStalled seconds, a download
// whose server did send (kSilentBytes) is judged over two stall times, since a connection the
// link holds back recovers in bursts; a silent one keeps the one stall time.
// Time on the link: a download whose length is announced and whose request has a timeout needs
// the rest of its bytes within kTimeMargin of the time it has left. Once a look found the link
// busy (what it carries is its rate), a load starts only while every download taking part of the
// window at a steady pace, and it, would get what it needs from an even share of that rate (or
// when none takes the link at a steady pace), so that large pictures come one after another, the first asked
// first, each in about the time it alone needs, instead of sharing the link until every one times out. A load
// sent back keeps the length it announced. While the downloads taking the window would not (their lengths
// came after they started, or the rate fell), the latest of them goes back into line, one at
// each look, ahead of the loads behind it. While no download waits for room it keeps what arrived
// (still counted on its account), so that the pipeline resumes it where it stopped and the choice
// costs it no byte; while room is wanted it gives its bytes up like any download sent back.
//
// Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/components/ImageByteBudget.hpp"
#include "platform/net/HttpClient.hpp"

namespace pf {

class ImageDownloadScheduler {
public:
    using Id = std::uint64_t;

    struct Limits {
        std::size_t mostDownloads = 24;
        std::size_t mostToAHost = HttpClient::kMostTransfersToAHost;
        std::size_t byteBudget = 512u << 20;
        // Whether the downloads share one link, and so keep a window on it.
        bool linkWindow = false;
    };

    enum class State { inLine, downloading, waitingForRoom, in };

    struct Step {
        enum class Kind {
            // Start the load's download anew, counted on its account.
            start,
            // End its download, and drop what it holds: it waits for room.
            sendBack,
            // Its server failed it, or it needs more than the budget: `why` says which.
            fail,
            // A load kept for nobody gives its place and its room up.
            forget,
        };
        Kind kind;
        Id id;
        // For a failure: the pipeline's error code (3: its server sent too little, 4: the
        // budget) and its message.
        std::int64_t code = 0;
        std::string why;
        // For sendBack: whether the load keeps what its download took, to resume from there
        // (true), or drops it (false).
        bool keep = false;
    };
    using Steps = std::vector<Step>;

    // How long, while other downloads are held for room, a download keeps room it has not filled;
    // and how long, while a load in line could take its place, a download held for room keeps it.
    static constexpr double kTurn = 3;
    // A download that takes less than kStalledBytes in kStalled seconds of its stall clock gives
    // its place up to a load waiting for one.
    static constexpr double kStalled = 5;
    static constexpr std::size_t kStalledBytes = 16u << 10;
    // What the downloads took together, in kStalled seconds, that a network may be as slow as:
    // below it, slow downloads are taken for slow servers (about 105 kbit/s).
    static constexpr std::size_t kSlowestNetworkBytes = 64u << 10;
    // How far back the most the downloads took together is remembered, and the part of it they
    // take when the network is what holds them back.
    static constexpr double kLately = 30;
    static constexpr double kNearBest = 0.5;
    // The part of its share (what all took, over the downloads taking bytes) a download the
    // network holds back takes at least.
    static constexpr double kLeastOfShare = 0.25;
    // How often, while loads wait for a place or for room, the downloads are looked at.
    static constexpr double kWatchEvery = 1;
    // The link's window: what it starts with, the bytes in kStalled seconds that make one steady
    // download's share, the recent time its rate is also read over, and what a download's server
    // sends by half a look that is more than silence.
    static constexpr std::size_t kFirstWindow = 2;
    static constexpr std::size_t kSteadyBytes = 64u << 10;
    static constexpr double kRecent = 2;
    static constexpr std::size_t kSilentBytes = 1u << 10;
    // How many loads of hosts with none under way start beyond the window at a look where the link
    // waits on its servers.
    static constexpr std::size_t kBeyondEachLook = 2;
    // The part of the time a request has left that its download plans its bytes for.
    static constexpr double kTimeMargin = 0.8;

    explicit ImageDownloadScheduler(Limits limits);

    const std::shared_ptr<ImageByteBudget>& budget() const { return m_budget; }
    // The account a load counts on, from add() until remove(); null for a load it does not know.
    std::shared_ptr<ImageByteBudget::Account> account(Id id) const;
    std::optional<State> state(Id id) const;

    // A load comes for `origin`, its request timing out `timeout` seconds after it is sent (0:
    // never). `onRoom` is called, on the thread that made room, whenever the budget grants its
    // account a share it was held for.
    Steps add(Id id, const std::string& origin, std::function<void()> onRoom, double timeout = 0);
    // Its request went to its server: its stall clock starts.
    void sent(Id id);
    // Its request was redirected: its stall clock stands still until the next hop is sent (which
    // may wait for its own server's turn), and then goes on from where it stood, with what the
    // download took before the redirect still in its window.
    void redirected(Id id);
    // The bytes its download has taken so far, and the length its answer announced (0: none).
    void took(Id id, std::int64_t bytes, std::int64_t length = 0);
    // The budget held its account (as the download asked for more, or the pipeline for the room
    // to decode): its stall clock stands still, and room is made where it can be.
    Steps held(Id id);
    // The budget granted its account what it was held for: its stall clock runs again once its
    // request is sent, and a load waiting for room goes back into line, where it may start.
    Steps granted(Id id);
    // Whether a view wants it (false: kept for nobody).
    void setWanted(Id id, bool wanted);
    // Its transfer ended, with its bytes in or not: its place goes to the next in line.
    Steps finished(Id id);
    // It is gone (done, failed, forgotten): its place, its line and its account go.
    Steps remove(Id id);
    // The look every kWatchEvery seconds while wantsWatch(), in steps of their own: room not
    // filled is taken back, the stall watch fails the stalled, the turn sends back those held for
    // room for kTurn, the places kept for nobody are given up; then room is made and loads start.
    Steps watch();
    bool wantsWatch() const;

    std::size_t downloads() const { return m_downloading.size(); }
    // The downloads that may take the link at once now (unbounded without a link window).
    std::size_t window() const;
    // The loads in line, and those waiting for room to start again.
    std::size_t waitingForTurn() const { return m_lineSize + m_waitingForRoom; }

private:
    struct Seen {
        double at = 0;
        std::int64_t bytes = 0;
    };
    // What the downloads took together lately, as the watch judges the network by.
    struct Network {
        // What they took in the last kStalled seconds, the most they took in any such time of the
        // last kLately seconds, and the downloads taking bytes now.
        std::int64_t took = 0;
        std::int64_t best = 0;
        std::size_t downloads = 0;
        // Whether a download that took `took` of it is held back by the network, not its server.
        bool holdsBack(std::int64_t took) const;
    };
    struct Entry {
        std::string origin;
        // The order it came in, kept when it is sent back.
        std::uint64_t order = 0;
        State state = State::inLine;
        // Whether its download ever started, and whether its request is sent.
        bool started = false;
        bool sent = false;
        std::shared_ptr<ImageByteBudget::Account> account;
        std::int64_t bytes = 0;
        // Its stall clock: the seconds it ran, and since when it runs now; what it had taken at
        // points of that clock, the oldest no later than kStalled ago.
        double ran = 0;
        std::optional<double> runningSince;
        std::deque<Seen> seen;
        // What all the downloads had taken when its request was sent, and whether it was seen
        // silent (until its server sends).
        std::int64_t takenInAllAtSent = 0;
        bool silent = false;
        // Its request's timeout (0: none), when it was sent, and the length its answer announced.
        double timeout = 0;
        double sentAt = 0;
        std::int64_t length = 0;
        // Whether it took less than the stall pace over its last kStalled seconds, at the last look;
        // and what it had taken then.
        bool slow = false;
        std::int64_t bytesAtLook = 0;
        // Whether it was started again for coming too late on the link.
        bool startedAgain = false;
        // Since when its unfilled room counts as held for its turn, and, while the budget holds
        // its download, since when it is held.
        double turnSince = 0;
        std::optional<double> heldSince;
    };
    // The loads in line that could take the places (and the room) of downloads that go, as the
    // line stands before any of them goes: each taken once.
    class Takers {
    public:
        explicit Takers(const ImageDownloadScheduler& scheduler);
        // Whether a load in line could take the download's place: one of its host, or any while
        // every place is taken.
        bool takePlaceOf(const Entry& entry);
        // Whether a load held for room could take the room it holds.
        bool takeRoomOf(const Entry& entry);

    private:
        const ImageDownloadScheduler& m_scheduler;
        const bool m_full;
        const std::size_t m_inLine;
        const std::size_t m_heldForRoom;
        std::unordered_map<std::string, std::size_t> m_ofHost;
        std::size_t m_any = 0;
        std::size_t m_room = 0;
    };
    // A download the watch found stalled or held for a turn, with what it took.
    struct Candidate {
        Id id;
        std::int64_t took;
    };
    struct Host {
        std::map<std::uint64_t, Id> line;
        std::size_t downloads = 0;
        std::optional<std::uint64_t> readyAt;
        // The longest length its answers announced since it last had no loads.
        std::int64_t longest = 0;
    };

    const Entry* find(Id id) const;
    Entry* find(Id id);
    // Puts the host among those that can start a load (or takes it out), and forgets a host
    // with nothing left.
    void refresh(const std::string& origin);
    bool hasPlace(const std::string& origin) const;
    // Whether a load in line could start but for the pipeline's bound on downloads at once, or
    // the link's window.
    bool everyPlaceTaken() const;
    // Whether the download takes a part of the link's window, and whether the window is full.
    bool takesPartOfWindow(Id id, const Entry& entry) const;
    bool windowFull() const;
    // The bytes per second the download needs to bring the rest of its length within its time
    // (0 when it has no length or no timeout). Until its answer begins, its length is taken to be
    // the longest its host announced since it last had no loads: pictures of one host tend to be
    // alike, and a large one must not start beside others unseen.
    double needs(const Entry& entry) const;
    // What the download took over the last kStalled seconds of its clock (or since its request,
    // once that ran a look), per kStalled seconds.
    double pace(const Entry& entry) const;
    // The last point its stall watch noted no later than `at` on its clock, if any.
    static const Seen* seenBy(const Entry& entry, double at);
    // What the downloads taking part of the window need at most, of those that take the link at
    // a steady pace or began since the last look (none: no such one), and how many downloads take
    // part of the window.
    std::pair<std::optional<double>, std::size_t> neededOnTheLink() const;
    // Whether the load could start beside the downloads taking the link within everyone's time.
    bool fitsInTime(const Entry& entry) const;
    // Whether the next load in line waits for the link: its window is full, or it does not fit.
    bool lineWaitsForLink() const;
    // At a look, sends back into line one download taking part of the window: one late for the
    // link, or else the latest, when they would not all get what they need from an even share of
    // the link.
    void keepWithinTime(Steps& steps);
    // Whether the download, taking the link at a steady pace, could no longer bring the rest of
    // its length within its time if it had the link alone, but could all of it from a fresh
    // start (its time ran while it waited for its share); once for each load.
    bool lateForTheLink(const Entry& entry) const;
    // Sends the download back into line for the link's sake.
    void sendBackForTheLink(Id id, Entry& entry, Steps& steps);
    // At a look: whether every download taking part of the window took less than a steady pace
    // since the last look (noting what each took by now), and, when so, starts the first load in
    // line of a host with none under way beyond the window.
    bool linkWaitsOnServers();
    void startBeyondWindow(Steps& steps);
    // At a look: sizes the window from what the link carried, and tells which downloads take no
    // part of it.
    void sizeWindow(double at);
    void judgeSilence(Entry& entry);
    // What all the downloads took in the last `span` seconds of the busy time, per kStalled.
    double takenPerStall(double at, double span) const;
    void enterLine(Id id, Entry& entry);
    void leaveLine(Entry& entry);
    void beginDownload(Id id, Entry& entry, Steps& steps);
    void endDownload(Id id, Entry& entry);
    void runClock(Entry& entry, bool running);
    // Runs its stall clock while it downloads, its request is sent and the budget does not hold
    // it, and stops it otherwise; whether it runs.
    bool syncClock(Entry& entry);
    double clock(const Entry& entry) const;
    // Takes the load out of its line, its place or its wait for room, and closes its account.
    void drop(Id id, Entry& entry);
    // Drops the load and adds the step `kind` with `code` and `why`.
    void failOrForget(Id id, Step::Kind kind, std::int64_t code, std::string why, Steps& steps);
    // Fails the load as needing more than the whole budget.
    void failTooLarge(Id id, Steps& steps);
    // A download kept for nobody gives its place to a load of `origin` in line, when one could
    // take it.
    void givePlaceFor(const std::string& origin, Steps& steps);
    void makeRoom(Steps& steps);
    // Ends its download and drops what it holds: it waits for room for what it had asked for.
    void sendBack(Id id, Entry& entry, Steps& steps);
    // Starts loads from the line while there are places.
    void startFromLine(Steps& steps);

    // The steps of the watch, in the order it takes them.
    // Room not filled: a download that keeps room it has not filled while others are held for
    // room has it taken back after a turn of kTurn seconds.
    void takeBackRoomNotFilled(Entry& entry, double at, bool roomWanted);
    // The turn: whether the budget has held the download for room for a turn of kTurn seconds.
    bool heldForATurn(const Entry& entry, double at) const;
    // The stall watch: runs its stall clock, and what it took in the last kStalled seconds of
    // it when that is less than kStalledBytes (on a `busyLink`, for one whose server sent
    // kSilentBytes, also in the last two stall times); `running` tells whether its clock runs. It
    // notes whether the download is slow.
    std::optional<std::int64_t> stalledTook(Entry& entry, bool& running, bool busyLink);
    // Notes what all the downloads took by now, at most once every kWatchEvery seconds, and
    // forgets what is older than kLately and kStalled.
    void noteTakenInAll(double at);
    // What all the downloads took by `at`, as noted.
    std::int64_t takenInAllBy(double at) const;
    // What the downloads took together lately, with `downloads` of them taking bytes now.
    Network network(std::size_t downloads);
    static void sortFewestFirst(std::vector<Candidate>& candidates);
    // The stalled fail, those that took the least first, each for one load that could take its
    // place or its room; those the network holds back only for one that could take their room.
    void failStalled(std::vector<Candidate> stalled, const Network& network, Takers& takers, Steps& steps);
    // Those held for a turn give their places and their bytes up, the fewest bytes first, each for
    // one load that could take its place, or while they would let a download waiting for room go
    // on (ImageByteBudget::wouldLetIn).
    void endTurnsHeldForRoom(std::vector<Candidate> held, Takers& takers, Steps& steps);
    // Places kept for nobody: downloads no view wants give their places to loads in line.
    void givePlacesKeptForNobody(Steps& steps);

    const Limits m_limits;
    std::shared_ptr<ImageByteBudget> m_budget;
    std::unordered_map<Id, Entry> m_entries;
    std::unordered_map<const ImageByteBudget::Account*, Id> m_byAccount;
    std::unordered_map<std::string, Host> m_hosts;
    // The hosts that have a place and a load in line, by the order of their first load.
    std::set<std::pair<std::uint64_t, std::string>> m_ready;
    // The downloads under way, and the loads no view wants (kept for nobody).
    std::set<Id> m_downloading;
    std::set<Id> m_unwanted;
    std::size_t m_lineSize = 0;
    std::size_t m_waitingForRoom = 0;
    std::uint64_t m_order = 0;
    // What all the downloads took, and what they had taken at points in time, the oldest no
    // later than kLately and kStalled ago.
    std::int64_t m_takenInAll = 0;
    std::deque<Seen> m_takenInAllSeen;
    // The link's window: the busy time it belongs to (since when, and what all had taken then),
    // when the last download under way ended, whether a look sized it, its size since, and the
    // downloads that ended before that look.
    std::optional<double> m_busySince;
    std::int64_t m_takenAtBusy = 0;
    double m_idleSince = 0;
    bool m_windowSized = false;
    std::size_t m_window = kFirstWindow;
    std::size_t m_endedBeforeSized = 0;
    // The link's rate in bytes a second as the last look read it, when it found the link busy.
    std::optional<double> m_linkRate;
};

}  // namespace pf
