#include "platform/components/ImageDownloadScheduler.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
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
               limits.byteBudget, limits.linkWindow},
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
    return (m_downloading.size() >= m_limits.mostDownloads || lineWaitsForLink()) && !m_ready.empty();
}

bool ImageDownloadScheduler::takesPartOfWindow(Id id, const Entry& entry) const {
    return entry.state == State::downloading && !m_unwanted.contains(id) &&
           !m_budget->isHeld(entry.account) && !entry.silent && !entry.slow;
}

std::size_t ImageDownloadScheduler::window() const {
    if (!m_limits.linkWindow) {
        return m_limits.mostDownloads;
    }
    return m_windowSized ? m_window : std::min(m_limits.mostDownloads, kFirstWindow + m_endedBeforeSized);
}

bool ImageDownloadScheduler::windowFull() const {
    if (!m_limits.linkWindow) {
        return false;
    }
    const std::size_t most = window();
    std::size_t taking = 0;
    for (const Id id : m_downloading) {
        taking += takesPartOfWindow(id, m_entries.at(id)) ? 1 : 0;
        if (taking >= most) {
            return true;
        }
    }
    return false;
}

double ImageDownloadScheduler::needs(const Entry& entry) const {
    std::int64_t length = entry.length;
    if (length <= 0 && entry.bytes == 0) {
        // Until its answer begins, as long as the longest its host announced.
        const auto host = m_hosts.find(entry.origin);
        length = host == m_hosts.end() ? 0 : host->second.longest;
    }
    if (length <= 0 || entry.timeout <= 0) {
        return 0;
    }
    const bool sent = entry.state == State::downloading && !entry.seen.empty();
    const double left = entry.timeout - (sent ? now() - entry.sentAt : 0);
    const auto rest = static_cast<double>(std::max<std::int64_t>(length - (sent ? entry.bytes : 0), 0));
    if (left <= 0) {
        return rest > 0 ? std::numeric_limits<double>::infinity() : 0;
    }
    return rest / (kTimeMargin * left);
}

std::pair<std::optional<double>, std::size_t> ImageDownloadScheduler::neededOnTheLink() const {
    // What a download needs counts unless it took the link at less than a steady pace since a look
    // saw it: one its server holds back would not come sooner for the link's sake.
    std::optional<double> most;
    std::size_t taking = 0;
    for (const Id id : m_downloading) {
        const Entry& entry = m_entries.at(id);
        if (takesPartOfWindow(id, entry)) {
            if (clock(entry) < kWatchEvery || pace(entry) >= static_cast<double>(kSteadyBytes)) {
                most = std::max(most.value_or(0), needs(entry));
            }
            ++taking;
        }
    }
    return {most, taking};
}

const ImageDownloadScheduler::Seen* ImageDownloadScheduler::seenBy(const Entry& entry, double at) {
    const Seen* last = nullptr;
    for (const auto& one : entry.seen) {
        if (one.at > at) {
            break;
        }
        last = &one;
    }
    return last;
}

double ImageDownloadScheduler::pace(const Entry& entry) const {
    // The stall watch notes where its clock stands at each look.
    const double ran = clock(entry);
    if (ran < kWatchEvery || entry.seen.empty()) {
        return 0;
    }
    const Seen* by = seenBy(entry, ran - kStalled);
    const Seen* from = by ? by : &entry.seen.front();
    const double span = std::max(ran - from->at, kWatchEvery);
    return static_cast<double>(entry.bytes - from->bytes) * kStalled / span;
}

bool ImageDownloadScheduler::fitsInTime(const Entry& entry) const {
    if (!m_linkRate) {
        return true;
    }
    const auto [most, taking] = neededOnTheLink();
    // Judged as the downloads it joins are at a look, its own need among theirs: a download sent
    // back for the link does not fit again before one of them goes.
    return taking == 0 ||
           static_cast<double>(taking + 1) * std::max(most.value_or(0), needs(entry)) <= *m_linkRate;
}

bool ImageDownloadScheduler::lineWaitsForLink() const {
    if (!m_limits.linkWindow) {
        return false;
    }
    if (windowFull()) {
        return true;
    }
    if (m_ready.empty()) {
        return false;
    }
    const Host& host = m_hosts.at(m_ready.begin()->second);
    const Entry& next = m_entries.at(host.line.begin()->second);
    return !fitsInTime(next);
}

bool ImageDownloadScheduler::lateForTheLink(const Entry& entry) const {
    if (entry.timeout <= 0 || entry.length <= 0 || entry.startedAgain || !entry.sent ||
        pace(entry) < static_cast<double>(kSteadyBytes)) {
        return false;
    }
    const double left = entry.timeout - (now() - entry.sentAt);
    const auto rest = static_cast<double>(entry.length - entry.bytes);
    return rest > *m_linkRate * left && static_cast<double>(entry.length) <= *m_linkRate * entry.timeout;
}

void ImageDownloadScheduler::keepWithinTime(Steps& steps) {
    if (!m_linkRate) {
        return;
    }
    for (const Id id : m_downloading) {
        Entry& entry = m_entries.at(id);
        if (takesPartOfWindow(id, entry) && lateForTheLink(entry)) {
            entry.startedAgain = true;
            sendBackForTheLink(id, entry, steps);
            return;
        }
    }
    const auto [most, taking] = neededOnTheLink();
    if (!most || taking < 2 || static_cast<double>(taking) * *most <= *m_linkRate) {
        return;
    }
    std::optional<Id> latest;
    for (const Id id : m_downloading) {
        const Entry& entry = m_entries.at(id);
        if (takesPartOfWindow(id, entry) && (!latest || entry.order > m_entries.at(*latest).order)) {
            latest = id;
        }
    }
    Entry& entry = m_entries.at(*latest);
    sendBackForTheLink(*latest, entry, steps);
}

void ImageDownloadScheduler::sendBackForTheLink(Id id, Entry& entry, Steps& steps) {
    // While no download waits for room, it keeps what arrived, still counted on its account, and
    // the pipeline resumes it where it stopped; while room is wanted it gives its bytes up, as any
    // download sent back does.
    if (m_budget->waiting() == 0) {
        endDownload(id, entry);
        entry.heldSince.reset();
        steps.push_back({Step::Kind::sendBack, id, 0, {}, true});
        enterLine(id, entry);
        return;
    }
    sendBack(id, entry, steps);
    // Room granted at once: it goes back into line now, in its order, before any load behind it
    // can start. (Its owner is still told of the grant, on a later turn.)
    if (!m_budget->isHeld(entry.account)) {
        --m_waitingForRoom;
        enterLine(id, entry);
    }
}

bool ImageDownloadScheduler::linkWaitsOnServers() {
    const auto steady = static_cast<double>(kSteadyBytes) * kWatchEvery / kStalled;
    std::size_t slower = 0;
    std::size_t taking = 0;
    for (const Id id : m_downloading) {
        Entry& entry = m_entries.at(id);
        // One that began since the last look is judged at the next: its first bytes come at once.
        if (takesPartOfWindow(id, entry) && clock(entry) >= kWatchEvery) {
            ++taking;
            slower += static_cast<double>(entry.bytes - entry.bytesAtLook) < steady ? 1 : 0;
        }
        entry.bytesAtLook = entry.bytes;
    }
    return taking > 0 && slower == taking;
}

void ImageDownloadScheduler::startBeyondWindow(Steps& steps) {
    // The first loads of hosts with none under way, chosen before any starts (starting one
    // changes the hosts that have a place).
    std::vector<Id> chosen;
    for (const auto& [order, origin] : m_ready) {
        const Host& host = m_hosts.at(origin);
        const Id id = host.line.begin()->second;
        // A load sent back has had its turn: it waits for the window.
        if (host.downloads == 0 && !m_entries.at(id).started) {
            chosen.push_back(id);
            if (chosen.size() == kBeyondEachLook) {
                break;
            }
        }
    }
    for (const Id id : chosen) {
        if (m_downloading.size() >= m_limits.mostDownloads) {
            return;
        }
        Entry& entry = m_entries.at(id);
        leaveLine(entry);
        beginDownload(id, entry, steps);
    }
}

double ImageDownloadScheduler::takenPerStall(double at, double span) const {
    // From the last note no later than `span` ago, or the busy time's start when that is later.
    double from = *m_busySince;
    std::int64_t before = m_takenAtBusy;
    const auto& seen = m_takenInAllSeen;
    const auto after = std::upper_bound(seen.begin(), seen.end(), at - span,
                                        [](double t, const Seen& one) { return t < one.at; });
    if (after != seen.begin() && std::prev(after)->at > from) {
        from = std::prev(after)->at;
        before = std::prev(after)->bytes;
    }
    const double length = std::max(at - from, kWatchEvery);
    return static_cast<double>(m_takenInAll - before) * kStalled / length;
}

void ImageDownloadScheduler::sizeWindow(double at) {
    // A look a second into the busy time at the soonest: the first bytes of a link come in a burst.
    if (!m_limits.linkWindow || !m_busySince || at - *m_busySince < kWatchEvery) {
        return;
    }
    const double over = takenPerStall(at, kStalled);
    const double recent = takenPerStall(at, kRecent);
    const auto steady = static_cast<double>(kSteadyBytes);
    const std::size_t least = std::min(kFirstWindow, m_limits.mostDownloads);
    if (over < steady && recent < steady) {
        // The link is not what holds them back: more may take it.
        m_window = std::min(m_limits.mostDownloads, 2 * window());
        m_linkRate.reset();
    } else {
        const double lower = std::min(over, recent);
        m_linkRate = lower / kStalled;
        m_window = std::clamp(static_cast<std::size_t>(lower / steady), least, m_limits.mostDownloads);
    }
    m_windowSized = true;
}

void ImageDownloadScheduler::judgeSilence(Entry& entry) {
    if (!entry.sent || entry.bytes >= static_cast<std::int64_t>(kSilentBytes)) {
        entry.silent = false;
        return;
    }
    const double ran = clock(entry);
    if (entry.silent || ran < kWatchEvery / 2) {
        return;
    }
    // Silent while the others took less than a steady pace: the link had room for its bytes.
    const std::int64_t others = m_takenInAll - entry.takenInAllAtSent - entry.bytes;
    entry.silent = static_cast<double>(others) < static_cast<double>(kSteadyBytes) * ran / kStalled;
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
    entry.started = true;
    entry.silent = false;
    entry.slow = false;
    entry.bytesAtLook = 0;
    // A busy time of the link starts when a download starts after none was under way for a look.
    if (m_limits.linkWindow && m_downloading.empty() &&
        (!m_busySince || now() - m_idleSince >= kWatchEvery)) {
        m_busySince = now();
        m_takenAtBusy = m_takenInAll;
        m_windowSized = false;
        m_window = kFirstWindow;
        m_endedBeforeSized = 0;
        m_linkRate.reset();
    }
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
    if (m_downloading.empty()) {
        m_idleSince = now();
    }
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
                                                          std::function<void()> onRoom, double timeout) {
    Steps steps;
    Entry& entry = m_entries[id];
    entry.origin = origin;
    entry.timeout = std::max(timeout, 0.0);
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
        entry->takenInAllAtSent = m_takenInAll;
        entry->sentAt = now();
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

void ImageDownloadScheduler::took(Id id, std::int64_t bytes, std::int64_t length) {
    Entry* entry = find(id);
    if (entry && length > 0) {
        entry->length = length;
        if (const auto host = m_hosts.find(entry->origin); host != m_hosts.end()) {
            host->second.longest = std::max(host->second.longest, length);
        }
    }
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
        if (!m_windowSized) {
            ++m_endedBeforeSized;
        }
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
    while (m_downloading.size() < m_limits.mostDownloads && !m_ready.empty() && !lineWaitsForLink()) {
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
    Network net = network(0);
    const bool busyLink = m_limits.linkWindow && net.took >= static_cast<std::int64_t>(kSlowestNetworkBytes);
    for (const Id id : m_downloading) {
        Entry& entry = m_entries.at(id);
        takeBackRoomNotFilled(entry, at, roomWanted);
        if (heldForATurn(entry, at)) {
            heldLong.push_back({id, entry.bytes});
        }
        bool runs = false;
        if (const auto took = stalledTook(entry, runs, busyLink)) {
            stalled.push_back({id, *took});
        }
        judgeSilence(entry);
        running += runs ? 1 : 0;
    }
    net.downloads = running;
    // Noted at every look, from the first.
    const bool waitsOnServers = m_limits.linkWindow && linkWaitsOnServers() && m_windowSized;
    sizeWindow(at);
    keepWithinTime(steps);
    // Each load in line, and each held for room, is taken once, by the stalled first.
    Takers takers(*this);
    failStalled(stalled, net, takers, steps);
    endTurnsHeldForRoom(heldLong, takers, steps);
    givePlacesKeptForNobody(steps);
    makeRoom(steps);
    startFromLine(steps);
    if (waitsOnServers && lineWaitsForLink()) {
        startBeyondWindow(steps);
    }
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

std::optional<std::int64_t> ImageDownloadScheduler::stalledTook(Entry& entry, bool& running, bool busyLink) {
    entry.slow = false;
    // Its stall clock runs only while its server is asked for bytes.
    running = syncClock(entry);
    if (!running) {
        return std::nullopt;
    }
    const double ran = clock(entry);
    auto& seen = entry.seen;
    seen.push_back({ran, entry.bytes});
    const double kept = m_limits.linkWindow ? 2 * kStalled : kStalled;
    while (seen.size() >= 2 && seen[1].at <= ran - kept) {
        seen.pop_front();
    }
    // What it took since the last point no later than `span` ago on its clock, once it ran that long.
    const auto tookOver = [&](double span) -> std::optional<std::int64_t> {
        const Seen* from = seenBy(entry, ran - span);
        return from ? std::optional<std::int64_t>(entry.bytes - from->bytes) : std::nullopt;
    };
    const auto stalledBytes = static_cast<std::int64_t>(kStalledBytes);
    const auto took = tookOver(kStalled);
    entry.slow = took && *took < stalledBytes;
    if (!entry.slow) {
        return std::nullopt;
    }
    // On a busy link, one whose server did send is judged over two stall times.
    if (busyLink && entry.bytes >= static_cast<std::int64_t>(kSilentBytes)) {
        const auto longer = tookOver(2 * kStalled);
        if (!longer || *longer >= stalledBytes) {
            return std::nullopt;
        }
    }
    return took;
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
