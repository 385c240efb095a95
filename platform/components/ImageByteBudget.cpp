#include "platform/components/ImageByteBudget.hpp"

#include <algorithm>

namespace pf {

std::shared_ptr<ImageByteBudget::Account> ImageByteBudget::open(std::function<void()> resume) {
    auto account = std::make_shared<Account>();
    account->resume = std::move(resume);
    return account;
}

void ImageByteBudget::callAll(const std::vector<Resume>& resumes) {
    for (const auto& resume : resumes) {
        resume();
    }
}

bool ImageByteBudget::fits(const Account& account, std::size_t share) const {
    const std::size_t others = m_held - account.share;
    return share <= m_budget && others <= m_budget - share;
}

void ImageByteBudget::count(Account& account, std::size_t share) {
    // An account of the line is tallied by what it counts.
    std::shared_ptr<Account> inLine;
    if (account.wanted && !account.underWay) {
        inLine = m_line.at(account.order);
        untally(account);
    }
    const bool ranWithBytes = account.share > 0 && !account.wanted;
    m_held = m_held - account.share + share;
    account.share = share;
    account.firm = std::min(account.firm, share);
    const bool runsWithBytes = account.share > 0 && !account.wanted;
    m_runningHolders = m_runningHolders - (ranWithBytes ? 1 : 0) + (runsWithBytes ? 1 : 0);
    if (account.wanted && account.underWay) {
        m_underWayNeed -= account.need;
        account.need = *account.wanted > share ? *account.wanted - share : 0;
        m_underWayNeed += account.need;
    }
    if (inLine) {
        tally(inLine);
    }
}

bool ImageByteBudget::hold(const std::shared_ptr<Account>& account, std::size_t share, std::size_t firm,
                           bool underWay) {
    // Held again (asked again while held), it keeps its place; waiting in the line, it takes the
    // place of its first ask.
    const bool again = account->wanted.has_value();
    const std::uint64_t order = again                              ? account->order
                                : !underWay && account->firstOrder ? *account->firstOrder
                                                                   : ++m_order;
    if (!account->firstOrder) {
        account->firstOrder = order;
    }
    unhold(*account);
    // Waiting in the line, it keeps what it holds and no room it has not filled, as an account
    // that waits for its first ask holds none.
    const bool givesBack = !underWay && account->share > account->firm;
    if (givesBack) {
        count(*account, account->firm);
    }
    if (account->share > 0) {
        --m_runningHolders;  // it held bytes and ran
    }
    account->underWay = underWay;
    account->wanted = share;
    account->wantedFirm = firm;
    account->order = order;
    if (!again) {
        account->passed = 0;
    }
    if (account->underWay) {
        account->need = share > account->share ? share - account->share : 0;
        m_underWayNeed += account->need;
        m_heldUnderWay.emplace(account->order, account);
    } else {
        enterLine(account);
    }
    return givesBack;
}

void ImageByteBudget::enterLine(const std::shared_ptr<Account>& account) {
    m_line.emplace(account->order, account);
    tally(account);
}

void ImageByteBudget::leaveLine(const Account& account) {
    m_line.erase(account.order);
    untally(account);
}

std::size_t ImageByteBudget::lineNeed(const Account& account) {
    return *account.wanted > account.share ? *account.wanted - account.share : 0;
}

void ImageByteBudget::tally(const std::shared_ptr<Account>& account) {
    m_lineNeeds.insert(lineNeed(*account));
    if (account->share > 0) {
        m_lineHolders.emplace(account->order, account);
    }
}

void ImageByteBudget::untally(const Account& account) {
    m_lineNeeds.erase(m_lineNeeds.find(lineNeed(account)));
    m_lineHolders.erase(account.order);
}

std::size_t ImageByteBudget::roomForLine(const Account* without) const {
    std::size_t taken = m_held + m_underWayNeed;
    if (without) {
        // What it waits for beyond its share counts only while it is held under way.
        taken -= without->share + without->need;
    }
    return taken < m_budget ? m_budget - taken : 0;
}

void ImageByteBudget::unhold(Account& account) {
    if (!account.wanted) {
        return;
    }
    if (account.underWay) {
        m_underWayNeed -= account.need;
        m_heldUnderWay.erase(account.order);
    } else {
        leaveLine(account);
    }
    account.need = 0;
    account.underWay = false;
    account.sentBack = false;
    account.wanted.reset();
    if (account.share > 0) {
        ++m_runningHolders;
    }
}

void ImageByteBudget::grant(Account& account, std::vector<Resume>& resumes) {
    const std::size_t share = *account.wanted;
    const std::size_t firm = account.wantedFirm;
    unhold(account);
    count(account, share);
    account.firm = std::min(firm, share);
    if (account.resume) {
        resumes.push_back(account.resume);
    }
}

ImageByteBudget::Account* ImageByteBudget::firstWaiting() const {
    for (const auto& [order, waiting] : m_line) {
        if (*waiting->wanted <= m_budget) {
            return waiting.get();
        }
    }
    return nullptr;
}

ImageByteBudget::LineAnswer ImageByteBudget::lineAnswers(const Account* first, const Account& account,
                                                         std::size_t share, std::size_t room) const {
    if (share > m_budget) {
        return LineAnswer::waits;  // never granted, and never waited behind
    }
    if (first && first != &account && first->passed >= kMostPassing) {
        return LineAnswer::waitsBehindFirst;
    }
    // What it counts already is in the room taken.
    const std::size_t more = share > account.share ? share - account.share : 0;
    return more <= room ? LineAnswer::grants : LineAnswer::waits;
}

bool ImageByteBudget::takesRoomOfSmaller(const Account& account) const {
    // One sent back had filled what it held then; the rest of its room is to fill.
    const std::size_t filled = account.sentBack ? account.filled : account.wantedFirm;
    if (filled >= *account.wanted) {
        return false;
    }
    const std::size_t need = lineNeed(account);
    auto least = m_lineNeeds.begin();
    if (*least == need) {
        ++least;  // its own, or one as large
    }
    const std::size_t room = roomForLine();
    return least != m_lineNeeds.end() && *least < need && *least <= room && room - need < *least;
}

void ImageByteBudget::pass(Account* first, const Account& account) {
    if (first && first != &account) {
        ++first->passed;
    }
}

std::vector<ImageByteBudget::Resume> ImageByteBudget::grantHeld() {
    std::vector<Resume> resumes;
    for (auto it = m_heldUnderWay.begin(); it != m_heldUnderWay.end();) {
        Account& account = *it->second;
        ++it;  // granting takes it out of the map
        if (fits(account, *account.wanted)) {
            grant(account, resumes);
        }
    }
    // The line in its order, while the least that one of it needs fits: first leaving room that
    // would hold a smaller one behind to it, then as it stands.
    for (const bool leavingRoom : {true, false}) {
        for (auto it = m_line.begin(); it != m_line.end() && *m_lineNeeds.begin() <= roomForLine();) {
            Account& account = *it->second;
            ++it;
            Account* first = firstWaiting();
            const LineAnswer answer = lineAnswers(first, account, *account.wanted, roomForLine());
            if (answer == LineAnswer::waitsBehindFirst) {
                break;
            }
            if (answer == LineAnswer::grants && !(leavingRoom && takesRoomOfSmaller(account))) {
                pass(first, account);
                grant(account, resumes);
            }
        }
    }
    return resumes;
}

bool ImageByteBudget::ask(const std::shared_ptr<Account>& account, std::size_t share,
                          std::optional<std::size_t> firm, Waits waits, std::optional<std::size_t> again) {
    std::vector<Resume> resumes;
    {
        std::lock_guard lock(m_mutex);
        if (account->closed) {
            return true;
        }
        if (account->sentBack) {
            return false;  // a piece of the transfer it was sent back from: it waits for its own room
        }
        account->again = again.value_or(0);
        if (share <= account->share && !account->wanted) {
            account->firm = std::max(account->firm, std::min(firm.value_or(share), account->share));
            return true;
        }
        // Held already, it waits where it is; otherwise it waits under way only when it holds bytes.
        const bool underWay =
            account->wanted ? account->underWay : account->share > 0 && waits == Waits::underWay;
        Account* first = underWay ? nullptr : firstWaiting();
        if (share >= account->share &&
            (underWay ? fits(*account, share)
                      : lineAnswers(first, *account, share, roomForLine()) == LineAnswer::grants)) {
            if (!underWay) {
                pass(first, *account);
                if (!account->firstOrder) {
                    account->firstOrder = ++m_order;
                }
            }
            unhold(*account);
            count(*account, share);
            account->firm = std::min(firm.value_or(share), share);
            return true;
        }
        // The room it gave back, if any, goes to those it lets in.
        if (hold(account, std::max(share, account->share), std::min(firm.value_or(share), share), underWay)) {
            resumes = grantHeld();
        }
    }
    callAll(resumes);
    return false;
}

template <class Change>
bool ImageByteBudget::countLess(const std::shared_ptr<Account>& account, Change change) {
    std::vector<Resume> resumes;
    {
        std::lock_guard lock(m_mutex);
        if (account->closed || !change(*account)) {
            return false;
        }
        resumes = grantHeld();
    }
    callAll(resumes);
    return true;
}

void ImageByteBudget::lower(const std::shared_ptr<Account>& account, std::size_t share) {
    countLess(account, [&](Account& a) {
        if (share >= a.share) {
            return false;
        }
        count(a, share);
        a.firm = share;
        return true;
    });
}

bool ImageByteBudget::takeBack(const std::shared_ptr<Account>& account) {
    return countLess(account, [&](Account& a) {
        if (a.wanted || a.share <= a.firm) {
            return false;
        }
        count(a, a.firm);
        return true;
    });
}

void ImageByteBudget::sendBack(const std::shared_ptr<Account>& account) {
    countLess(account, [&](Account& a) {
        // Never past the budget: room for all of that is never granted.
        const std::size_t wanted = std::max(a.wanted.value_or(a.share), std::min(a.again, m_budget));
        a.again = 0;
        const std::uint64_t order = a.wanted ? a.order : ++m_order;
        const bool waitedInLine = a.wanted && !a.underWay;
        a.filled = a.firm;
        unhold(a);
        count(a, 0);
        a.firm = 0;
        // It waits where it began to wait, for all of what it had asked for, held from the start.
        a.wanted = wanted;
        a.wantedFirm = wanted;
        a.order = order;
        a.sentBack = true;
        if (!waitedInLine) {
            a.passed = 0;
        }
        enterLine(account);
        return true;
    });
}

void ImageByteBudget::close(const std::shared_ptr<Account>& account) {
    countLess(account, [&](Account& a) {
        unhold(a);
        count(a, 0);
        a.closed = true;
        a.resume = nullptr;
        return true;
    });
}

bool ImageByteBudget::reserves(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return !account->closed && !account->wanted && account->share > account->firm;
}

bool ImageByteBudget::isHeld(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return account->wanted.has_value();
}

bool ImageByteBudget::needsMoreThanAll(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return account->wanted && *account->wanted > m_budget;
}

std::size_t ImageByteBudget::share(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return account->share;
}

std::size_t ImageByteBudget::wanted(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return account->wanted.value_or(account->share);
}

std::shared_ptr<ImageByteBudget::Account> ImageByteBudget::stuck() const {
    std::lock_guard lock(m_mutex);
    if (m_runningHolders > 0) {
        return nullptr;
    }
    // The held that hold bytes: those under way, and those of the line that hold some. The fewest
    // first; of those alike, the one held last.
    std::shared_ptr<Account> fewest;
    const auto consider = [&fewest](const std::shared_ptr<Account>& held) {
        if (held->share > 0 && (!fewest || held->share < fewest->share ||
                                (held->share == fewest->share && held->order > fewest->order))) {
            fewest = held;
        }
    };
    for (const auto& [order, held] : m_heldUnderWay) {
        consider(held);
    }
    for (const auto& [order, held] : m_lineHolders) {
        consider(held);
    }
    return fewest;
}

bool ImageByteBudget::wouldLetIn(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    const std::size_t room = roomForLine(account.get());
    const Account* first = firstWaiting();
    for (const auto& [order, waiting] : m_line) {
        if (waiting == account || waiting->sentBack) {
            continue;
        }
        switch (lineAnswers(first, *waiting, *waiting->wanted, room)) {
            case LineAnswer::grants:
                return true;
            case LineAnswer::waitsBehindFirst:
                return false;
            case LineAnswer::waits:
                break;
        }
    }
    return false;
}

std::size_t ImageByteBudget::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t ImageByteBudget::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_heldUnderWay.size() + m_line.size();
}

}  // namespace pf
