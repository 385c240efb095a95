#include "platform/components/ImageDownloadScheduler.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/runtime/MainLoop.hpp"

namespace pf {

namespace {

double now() {
    return MainLoop::shared().now();
}

std::string stalledMessage() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The server sent less than %zu KB of the picture in %g s while other pictures waited for "
                  "their turn.",
                  ImageDownloadScheduler::kStalledBytes >> 10, ImageDownloadScheduler::kStalled);
    return text;
}

std::string tooLargeMessage(std::size_t budget) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "The picture needs more than the %.4g MB that pictures may hold at once.",
                  static_cast<double>(budget) / (1u << 20));
    return text;
}

}  // namespace

ImageDownloadScheduler::ImageDownloadScheduler(Limits limits)
    : m_limits{std::max<std::size_t>(limits.mostDownloads, 1), std::max<std::size_t>(limits.mostToAHost, 1),
               limits.byteBudget},
      m_budget(std::make_shared<ImageByteBudget>(limits.byteBudget)) {}

const ImageDownloadScheduler::Entry* ImageDownloadScheduler::find(Id id) const {
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

ImageDownloadScheduler::Entry* ImageDownloadScheduler::find(Id id) {
    return const_cast<Entry*>(std::as_const(*this).find(id));
}

std::shared_ptr<ImageByteBudget::Account> ImageDownloadScheduler::account(Id id) const {
    const Entry* entry = find(id);
    return entry ? entry->account : nullptr;
}

std::optional<ImageDownloadScheduler::State> ImageDownloadScheduler::state(Id id) const {
    const Entry* entry = find(id);
    return entry ? std::optional<State>(entry->state) : std::nullopt;
}

bool ImageDownloadScheduler::hasPlace(const std::string& origin) const {
    if (m_downloading.size() >= m_limits.mostDownloads) {
        return false;
    }
    const auto it = m_hosts.find(origin);
    return it == m_hosts.end() || it->second.downloads < m_limits.mostToAHost;
}

bool ImageDownloadScheduler::everyPlaceTaken() const {
    return m_downloading.size() >= m_limits.mostDownloads && !m_ready.empty();
}

void ImageDownloadScheduler::refresh(const std::string& origin) {
    const auto it = m_hosts.find(origin);
    if (it == m_hosts.end()) {
        return;
    }
    Host& h = it->second;
    if (h.readyAt) {
        m_ready.erase({*h.readyAt, origin});
        h.readyAt.reset();
    }
    if (!h.line.empty() && h.downloads < m_limits.mostToAHost) {
        h.readyAt = h.line.begin()->first;
        m_ready.emplace(*h.readyAt, origin);
    }
    if (h.line.empty() && h.downloads == 0) {
        m_hosts.erase(it);
    }
}

void ImageDownloadScheduler::enterLine(Id id, Entry& entry) {
    entry.state = State::inLine;
    m_hosts[entry.origin].line.emplace(entry.order, id);
    ++m_lineSize;
    refresh(entry.origin);
}

void ImageDownloadScheduler::leaveLine(Entry& entry) {
    m_hosts[entry.origin].line.erase(entry.order);
    --m_lineSize;
    refresh(entry.origin);
}

void ImageDownloadScheduler::beginDownload(Id id, Entry& entry, Steps& steps) {
    entry.state = State::downloading;
    entry.sent = false;
    entry.bytes = 0;
    entry.ran = 0;
    entry.runningSince.reset();
    entry.seen.clear();
    entry.turnSince = now();
    entry.heldSince.reset();
    ++m_hosts[entry.origin].downloads;
    refresh(entry.origin);
    m_downloading.insert(id);
    steps.push_back({Step::Kind::start, id, 0, {}});
}

void ImageDownloadScheduler::endDownload(Id id, Entry& entry) {
    if (entry.state != State::downloading) {
        return;
    }
    runClock(entry, false);
    entry.sent = false;
    --m_hosts[entry.origin].downloads;
    refresh(entry.origin);
    m_downloading.erase(id);
}

void ImageDownloadScheduler::runClock(Entry& entry, bool running) {
    if (running && !entry.runningSince) {
        entry.runningSince = now();
    } else if (!running && entry.runningSince) {
        entry.ran += now() - *entry.runningSince;
        entry.runningSince.reset();
    }
}

bool ImageDownloadScheduler::syncClock(Entry& entry) {
    const bool running = entry.state == State::downloading && entry.sent && !m_budget->isHeld(entry.account);
    runClock(entry, running);
    return running;
}

double ImageDownloadScheduler::clock(const Entry& entry) const {
    return entry.ran + (entry.runningSince ? now() - *entry.runningSince : 0);
}

void ImageDownloadScheduler::drop(Id id, Entry& entry) {
    switch (entry.state) {
        case State::inLine:
            leaveLine(entry);
            break;
        case State::downloading:
            endDownload(id, entry);
            break;
        case State::waitingForRoom:
            --m_waitingForRoom;
            break;
        case State::in:
            break;
    }
    m_unwanted.erase(id);
    m_byAccount.erase(entry.account.get());
    // Closing may grant others: they are told through their own onRoom, which the pipeline
    // brings to a later turn.
    m_budget->close(entry.account);
    m_entries.erase(id);
}

void ImageDownloadScheduler::failOrForget(Id id, Step::Kind kind, std::int64_t code, std::string why,
                                          Steps& steps) {
    if (Entry* entry = find(id)) {
        drop(id, *entry);
        steps.push_back({kind, id, code, std::move(why)});
    }
}

void ImageDownloadScheduler::failTooLarge(Id id, Steps& steps) {
    failOrForget(id, Step::Kind::fail, 4, tooLargeMessage(m_budget->budget()), steps);
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::add(Id id, const std::string& origin,
                                                          std::function<void()> onRoom) {
    Steps steps;
    Entry& entry = m_entries[id];
    entry.origin = origin;
    entry.order = ++m_order;
    entry.account = m_budget->open(std::move(onRoom));
    m_byAccount[entry.account.get()] = id;
    enterLine(id, entry);
    if (!hasPlace(origin)) {
        givePlaceFor(origin, steps);
    }
    startFromLine(steps);
    return steps;
}

void ImageDownloadScheduler::sent(Id id) {
    Entry* entry = find(id);
    if (!entry || entry->state != State::downloading || entry->sent) {
        return;
    }
    entry->sent = true;
    syncClock(*entry);
    // A redirect's next hop goes on with the window its download's clock stood at: the clock
    // stood still only while that hop waited to be sent.
    if (entry->seen.empty()) {
        entry->seen = {{clock(*entry), entry->bytes}};
    }
}

void ImageDownloadScheduler::redirected(Id id) {
    Entry* entry = find(id);
    if (!entry || entry->state != State::downloading || !entry->sent) {
        return;
    }
    entry->sent = false;
    syncClock(*entry);
}

void ImageDownloadScheduler::took(Id id, std::int64_t bytes) {
    Entry* entry = find(id);
    if (!entry || bytes <= entry->bytes) {
        return;
    }
    noteTakenInAll(now());
    m_takenInAll += bytes - entry->bytes;
    entry->bytes = bytes;
}

void ImageDownloadScheduler::noteTakenInAll(double at) {
    auto& seen = m_takenInAllSeen;
    if (seen.empty() || at - seen.back().at >= kWatchEvery) {
        seen.push_back({at, m_takenInAll});
    }
    while (seen.size() >= 2 && seen[1].at <= at - kLately - kStalled) {
        seen.pop_front();
    }
}

std::int64_t ImageDownloadScheduler::takenInAllBy(double at) const {
    const auto& seen = m_takenInAllSeen;
    // The last noted no later than `at`: what was taken since came after it, within a watch's
    // time of it. Before the first noted, nothing had been taken that is still remembered.
    const auto after =
        std::upper_bound(seen.begin(), seen.end(), at, [](double t, const Seen& one) { return t < one.at; });
    if (after == seen.begin()) {
        return seen.empty() ? m_takenInAll : seen.front().bytes;
    }
    return std::prev(after)->bytes;
}

ImageDownloadScheduler::Network ImageDownloadScheduler::network(std::size_t downloads) {
    const double at = now();
    noteTakenInAll(at);
    Network network;
    network.downloads = downloads;
    network.took = m_takenInAll - takenInAllBy(at - kStalled);
    network.best = network.took;
    // Each stall time of the last kLately seconds that ends where a note was made.
    const auto& seen = m_takenInAllSeen;
    std::size_t from = 0;
    for (const auto& end : seen) {
        if (end.at < at - kLately) {
            continue;
        }
        while (from + 1 < seen.size() && seen[from + 1].at <= end.at - kStalled) {
            ++from;
        }
        network.best = std::max(network.best, end.bytes - seen[from].bytes);
    }
    return network;
}

bool ImageDownloadScheduler::Network::holdsBack(std::int64_t tookOne) const {
    if (took < static_cast<std::int64_t>(kSlowestNetworkBytes) ||
        static_cast<double>(took) < kNearBest * static_cast<double>(best)) {
        return false;
    }
    const double share = static_cast<double>(took) / static_cast<double>(std::max<std::size_t>(downloads, 1));
    return static_cast<double>(tookOne) >= kLeastOfShare * share;
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::held(Id id) {
    Steps steps;
    Entry* entry = find(id);
    if (!entry || !m_budget->isHeld(entry->account)) {
        return steps;  // granted meanwhile
    }
    syncClock(*entry);
    if (entry->state == State::downloading && !entry->heldSince) {
        entry->heldSince = now();
    }
    if (m_budget->needsMoreThanAll(entry->account)) {
        failTooLarge(id, steps);
    }
    makeRoom(steps);
    startFromLine(steps);
    return steps;
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::granted(Id id) {
    Steps steps;
    Entry* entry = find(id);
    if (!entry || m_budget->isHeld(entry->account)) {
        return steps;  // held again meanwhile, or gone
    }
    entry->heldSince.reset();
    if (entry->state == State::waitingForRoom) {
        --m_waitingForRoom;
        enterLine(id, *entry);
        startFromLine(steps);
    } else {
        syncClock(*entry);
    }
    return steps;
}

void ImageDownloadScheduler::setWanted(Id id, bool wanted) {
    if (find(id)) {
        if (wanted) {
            m_unwanted.erase(id);
        } else {
            m_unwanted.insert(id);
        }
    }
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::finished(Id id) {
    Steps steps;
    if (Entry* entry = find(id); entry && entry->state == State::downloading) {
        endDownload(id, *entry);
        entry->state = State::in;
        startFromLine(steps);
    }
    return steps;
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::remove(Id id) {
    Steps steps;
    if (Entry* entry = find(id)) {
        drop(id, *entry);
        startFromLine(steps);
    }
    return steps;
}

void ImageDownloadScheduler::givePlaceFor(const std::string& origin, Steps& steps) {
    const bool pipelineFull = m_downloading.size() >= m_limits.mostDownloads;
    const auto it = m_hosts.find(origin);
    const bool hostFull = it != m_hosts.end() && it->second.downloads >= m_limits.mostToAHost;
    std::optional<Id> given;
    for (const Id kept : m_unwanted) {
        const Entry& entry = m_entries.at(kept);
        if (entry.state != State::downloading) {
            continue;
        }
        if (entry.origin == origin) {
            given = kept;  // one of its own host first
            break;
        }
        if (!given && pipelineFull && !hostFull) {
            given = kept;
        }
    }
    if (given) {
        failOrForget(*given, Step::Kind::forget, 0, {}, steps);
    }
}

void ImageDownloadScheduler::makeRoom(Steps& steps) {
    if (m_budget->waiting() == 0) {
        return;
    }
    // Those that no view wants first.
    std::vector<Id> unwanted;
    for (const Id id : m_unwanted) {
        if (m_budget->share(m_entries.at(id).account) > 0) {
            unwanted.push_back(id);
        }
    }
    for (const Id id : unwanted) {
        failOrForget(id, Step::Kind::forget, 0, {}, steps);
    }
    // Then, while no room comes by itself, the one holding the fewest bytes.
    while (const auto account = m_budget->stuck()) {
        const Id id = m_byAccount.at(account.get());
        if (m_budget->needsMoreThanAll(account)) {
            // Held for more than the whole budget, before it was told so.
            failTooLarge(id, steps);
            continue;
        }
        sendBack(id, m_entries.at(id), steps);
    }
}

void ImageDownloadScheduler::sendBack(Id id, Entry& entry, Steps& steps) {
    endDownload(id, entry);
    entry.state = State::waitingForRoom;
    entry.heldSince.reset();
    ++m_waitingForRoom;
    steps.push_back({Step::Kind::sendBack, id, 0, {}});
    // The budget may grant it at once: its owner is told through its own onRoom, on a later turn.
    m_budget->sendBack(entry.account);
}

void ImageDownloadScheduler::startFromLine(Steps& steps) {
    while (m_downloading.size() < m_limits.mostDownloads && !m_ready.empty()) {
        const std::string origin = m_ready.begin()->second;
        const Id id = m_hosts[origin].line.begin()->second;
        Entry& entry = m_entries.at(id);
        leaveLine(entry);
        beginDownload(id, entry, steps);
    }
}

bool ImageDownloadScheduler::wantsWatch() const {
    return m_lineSize > 0 || m_budget->waiting() > 0;
}

ImageDownloadScheduler::Steps ImageDownloadScheduler::watch() {
    Steps steps;
    const double at = now();
    const bool roomWanted = m_budget->waiting() > 0;
    std::vector<Candidate> stalled;
    std::vector<Candidate> heldLong;
    std::size_t running = 0;
    for (const Id id : m_downloading) {
        Entry& entry = m_entries.at(id);
        takeBackRoomNotFilled(entry, at, roomWanted);
        if (heldForATurn(entry, at)) {
            heldLong.push_back({id, entry.bytes});
        }
        bool runs = false;
        if (const auto took = stalledTook(entry, runs)) {
            stalled.push_back({id, *took});
        }
        running += runs ? 1 : 0;
    }
    // Each load in line, and each held for room, is taken once, by the stalled first.
    Takers takers(*this);
    failStalled(stalled, network(running), takers, steps);
    endTurnsHeldForRoom(heldLong, takers, steps);
    givePlacesKeptForNobody(steps);
    makeRoom(steps);
    startFromLine(steps);
    return steps;
}

void ImageDownloadScheduler::takeBackRoomNotFilled(Entry& entry, double at, bool roomWanted) {
    if (!roomWanted || !m_budget->reserves(entry.account)) {
        entry.turnSince = at;
    } else if (at - entry.turnSince >= kTurn) {
        m_budget->takeBack(entry.account);
        entry.turnSince = at;
    }
}

bool ImageDownloadScheduler::heldForATurn(const Entry& entry, double at) const {
    return entry.heldSince && at - *entry.heldSince >= kTurn && m_budget->isHeld(entry.account);
}

std::optional<std::int64_t> ImageDownloadScheduler::stalledTook(Entry& entry, bool& running) {
    // Its stall clock runs only while its server is asked for bytes.
    running = syncClock(entry);
    if (!running) {
        return std::nullopt;
    }
    const double ran = clock(entry);
    auto& seen = entry.seen;
    seen.push_back({ran, entry.bytes});
    while (seen.size() >= 2 && seen[1].at <= ran - kStalled) {
        seen.pop_front();
    }
    const std::int64_t took = entry.bytes - seen.front().bytes;
    if (seen.front().at <= ran - kStalled && took < static_cast<std::int64_t>(kStalledBytes)) {
        return took;
    }
    return std::nullopt;
}

void ImageDownloadScheduler::sortFewestFirst(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.took < b.took; });
}

void ImageDownloadScheduler::failStalled(std::vector<Candidate> stalled, const Network& network,
                                         Takers& takers, Steps& steps) {
    // Those that took the least first, each for one load that could take its place or its room.
    // One the network holds back, not its server, keeps its place: it gives only its room up.
    sortFewestFirst(stalled);
    for (const auto& one : stalled) {
        const Entry& entry = m_entries.at(one.id);
        const bool itsServers = !network.holdsBack(one.took);
        if ((itsServers && takers.takePlaceOf(entry)) || takers.takeRoomOf(entry)) {
            failOrForget(one.id, Step::Kind::fail, 3, stalledMessage(), steps);
        }
    }
}

void ImageDownloadScheduler::endTurnsHeldForRoom(std::vector<Candidate> held, Takers& takers, Steps& steps) {
    // The fewest bytes first, each for one load that could take its place, or while what it
    // holds would let a download waiting for room go on.
    sortFewestFirst(held);
    for (const auto& one : held) {
        Entry* entry = find(one.id);
        if (entry && entry->state == State::downloading &&
            (takers.takePlaceOf(*entry) || m_budget->wouldLetIn(entry->account))) {
            sendBack(one.id, *entry, steps);
        }
    }
}

void ImageDownloadScheduler::givePlacesKeptForNobody(Steps& steps) {
    std::vector<Id> kept;
    for (const Id id : m_unwanted) {
        const Entry& entry = m_entries.at(id);
        if (entry.state != State::downloading) {
            continue;
        }
        const auto h = m_hosts.find(entry.origin);
        const bool ownInLine = h != m_hosts.end() && !h->second.line.empty();
        if (ownInLine || everyPlaceTaken()) {
            kept.push_back(id);
        }
    }
    for (const Id id : kept) {
        failOrForget(id, Step::Kind::forget, 0, {}, steps);
    }
}

ImageDownloadScheduler::Takers::Takers(const ImageDownloadScheduler& scheduler)
    : m_scheduler(scheduler),
      m_full(scheduler.everyPlaceTaken()),
      m_inLine(scheduler.m_lineSize),
      m_heldForRoom(scheduler.m_budget->waiting()) {}

bool ImageDownloadScheduler::Takers::takePlaceOf(const Entry& entry) {
    const auto h = m_scheduler.m_hosts.find(entry.origin);
    const std::size_t ofHost = h == m_scheduler.m_hosts.end() ? 0 : h->second.line.size();
    if (m_ofHost[entry.origin] < ofHost) {
        ++m_ofHost[entry.origin];
        return true;
    }
    if (m_full && m_any < m_inLine) {
        ++m_any;
        return true;
    }
    return false;
}

bool ImageDownloadScheduler::Takers::takeRoomOf(const Entry& entry) {
    if (m_room < m_heldForRoom && m_scheduler.m_budget->share(entry.account) > 0) {
        ++m_room;
        return true;
    }
    return false;
}

}  // namespace pf
