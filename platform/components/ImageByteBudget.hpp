// The picture bytes an image pipeline holds, counted against a budget, and the one line of those
// waiting for room. Each download has an account whose share is what it holds (or is sure to
// hold) now. The pipeline's scheduler changes shares from the main loop, and a download asks for
// more from the HTTP transport's thread as its bytes arrive. Every change of a share goes through
// this class, and no share is ever granted past the budget: the count is a bound.
//
// - ask() is the one way to count more. It is granted when the total stays within the budget and
//   the line lets it (below); otherwise the account is held until room is made, and its owner is
//   told through `resume`.
// - lower(), takeBack(), sendBack() and close() count less, and each grants the held accounts that
//   now fit.
//
// The line. Accounts held while they hold bytes (downloads under way waiting for room for their
// next piece, bytes that are in waiting for their pixels' room) come first, in the order they were
// held, so that what is under way ends before more starts; an account of the line is granted only
// beside the room those wait for. The line holds the others (a download's first ask, an account
// sent back, and an ask that says it waits there, as a download does when its picture's size
// comes after its first piece: it keeps what it holds and waits for the rest, in the place its
// first ask took, as a download whose size came in its first piece would), in the order they
// began to wait; an account of the line
// needs the room beyond what it holds already, and keeps none it has not filled. One behind may go first when
// it fits and the first that waits does not, or when it is smaller and the one before it would
// take its room with room it has not filled (a picture's pixels before its bytes are in: pictures
// whose sizes together fill the budget exactly do not keep a small one out, wave after wave);
// but the first that waits lets at most kMostPassing go ahead of
// it: then room goes to it before anyone behind it. So no account is passed over without bound, and a small
// picture still goes past a large one for a while.
//
// When nothing that runs holds bytes and none of the held can be granted, no room comes by itself:
// stuck() names the held account that holds the fewest bytes (under way or in the line), which its owner
// sends back (sendBack: it counts nothing, and waits in the line where it began to wait, for room for the
// whole share it was held for, or for the share its last ask said it would start again with, when
// that is more). Room granted to an account sent back counts as held from the
// start, so that it is never taken back and its owner starts it again sure of all it had asked
// for. The one that holds the most is never named while another holds bytes, so it only grows
// until it ends: the accounts always make progress. An account whose share alone is more than the
// whole budget can never go on; needsMoreThanAll() says so, and it is never the one the others
// wait behind.
//
// A share may be more than what its account holds yet: a download counts the length its answer
// announced and the pixels its header gives before they are in. That room, granted and not yet
// filled, may be taken back (takeBack): the account then counts what it holds.
//
// Thread-safe; `resume` is called on the thread that made room, outside the lock. An operation
// costs the log of the accounts held, and in proportion to those it grants and to those of the
// line it passes on its way while one of them may fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace pf {

class ImageByteBudget {
public:
    class Account;

    // How many accounts behind it the first account waiting for room lets go first.
    static constexpr std::size_t kMostPassing = 24;

    // Where an ask of an account that holds bytes waits when it is held: as the next piece of a
    // download under way, or in the line, as a download's first ask does. An account that holds
    // nothing always waits in the line, and one held already waits where it is.
    enum class Waits { underWay, inLine };

    explicit ImageByteBudget(std::size_t budget) : m_budget(budget) {}

    std::shared_ptr<Account> open(std::function<void()> resume);
    // Asks for `share` in place of what the account counts now, of which `firm` (all of it when
    // none) is held already and the rest is room to fill. True when granted (or when the account
    // already counts as much, or is closed); false when it is held, waiting as `waits` says. An
    // account sent back and not granted yet is held whatever it asks, and what it waits for stays
    // as it was. `again` is what it would start again with, were it sent back now (within the
    // budget): a download whose length is not known asks there for room for more bytes than it
    // reached, so that it is not sent back again at the same size.
    bool ask(const std::shared_ptr<Account>& account, std::size_t share,
             std::optional<std::size_t> firm = std::nullopt, Waits waits = Waits::underWay,
             std::optional<std::size_t> again = std::nullopt);
    // Counts at most `share` from now on, all of it held; never more than the account counts.
    void lower(const std::shared_ptr<Account>& account, std::size_t share);
    // Takes back the room the account was granted and has not filled: it counts what it holds.
    // False when it had no such room (or is held, or closed).
    bool takeBack(const std::shared_ptr<Account>& account);
    // The account counts nothing and waits for room for the share it was held for (what it
    // counted, when it was not held), or for what its last ask would start again with when that is
    // more, where it began to wait; once that is granted, all of it counts as held and its owner
    // starts it again from nothing.
    void sendBack(const std::shared_ptr<Account>& account);
    // The account counts nothing from now on, is held no more and asks for nothing.
    void close(const std::shared_ptr<Account>& account);

    // Whether the account runs with room it has not filled.
    bool reserves(const std::shared_ptr<Account>& account) const;
    bool isHeld(const std::shared_ptr<Account>& account) const;
    // Whether the account is held for a share larger than the whole budget.
    bool needsMoreThanAll(const std::shared_ptr<Account>& account) const;
    // What the account counts now, and what it is held for (what it counts when it is not held).
    std::size_t share(const std::shared_ptr<Account>& account) const;
    std::size_t wanted(const std::shared_ptr<Account>& account) const;
    // The held account to send back for the others to go on, when nothing that runs holds bytes
    // and none of the held can be granted; none otherwise.
    std::shared_ptr<Account> stuck() const;
    // Whether the room the account counts, and any it waits for as it holds bytes, would let a
    // new account of the line (a download's first ask, not one sent back) be granted, were the
    // account sent back.
    bool wouldLetIn(const std::shared_ptr<Account>& account) const;

    std::size_t held() const;
    // The accounts held for room.
    std::size_t waiting() const;
    std::size_t budget() const { return m_budget; }

private:
    using Resume = std::function<void()>;
    // Under the lock, all of them.
    bool fits(const Account& account, std::size_t share) const;
    // The first of the line that can ever be granted, which those behind it pass a bounded
    // number of times; none when the line is empty.
    Account* firstWaiting() const;
    // How the line answers an account of it (one that holds nothing) that wants `share` with
    // `room` for the line, `first` being the first waiting: the one rule of the line.
    enum class LineAnswer {
        grants,
        // It does not fit (or never can): it waits, and one behind it may still go.
        waits,
        // It is behind the first waiting, which may be passed no more: none behind goes.
        waitsBehindFirst,
    };
    LineAnswer lineAnswers(const Account* first, const Account& account, std::size_t share,
                           std::size_t room) const;
    // What an account of the line that counts `share` needs beyond it to be granted what it waits
    // for.
    static std::size_t lineNeed(const Account& account);
    // Whether granting the account of the line room it has not filled would leave no room for a
    // smaller one of the line that fits now.
    bool takesRoomOfSmaller(const Account& account) const;
    // Counts a grant to `account` as passing `first`, unless it is the first.
    static void pass(Account* first, const Account& account);
    void count(Account& account, std::size_t share);
    void enterLine(const std::shared_ptr<Account>& account);
    void leaveLine(const Account& account);
    // The line's tallies of an account in it (what it needs, and whether it holds bytes), taken
    // out before what it counts changes and put back after.
    void untally(const Account& account);
    void tally(const std::shared_ptr<Account>& account);
    // What the line may be granted beside what the held under way wait for, were `without`, if
    // any, sent back (counting nothing and waiting for nothing under way).
    std::size_t roomForLine(const Account* without = nullptr) const;
    // Holds the account for `share`; whether it gave room back (an account of the line keeps no
    // room it has not filled).
    bool hold(const std::shared_ptr<Account>& account, std::size_t share, std::size_t firm, bool underWay);
    void unhold(Account& account);
    void grant(Account& account, std::vector<Resume>& resumes);
    std::vector<Resume> grantHeld();
    // Under the lock, `change` counts less of an open account (false: it changed nothing); then
    // the held that now fit are granted, outside the lock told so. Whether it changed anything.
    template <class Change>
    bool countLess(const std::shared_ptr<Account>& account, Change change);
    static void callAll(const std::vector<Resume>& resumes);

    mutable std::mutex m_mutex;
    const std::size_t m_budget;
    std::size_t m_held = 0;
    // The accounts that hold bytes and are not held: while one does, room may still come.
    std::size_t m_runningHolders = 0;
    // What the held accounts under way wait for, beyond what they count.
    std::size_t m_underWayNeed = 0;
    std::uint64_t m_order = 0;
    // The held accounts under way, in the order they were held, and the line of the others, in
    // the order they began to wait.
    std::map<std::uint64_t, std::shared_ptr<Account>> m_heldUnderWay;
    std::map<std::uint64_t, std::shared_ptr<Account>> m_line;
    // What the accounts of the line need beyond what they count, so that a line none of which
    // fits is not walked; and those of them that hold bytes, in their order.
    std::multiset<std::size_t> m_lineNeeds;
    std::map<std::uint64_t, std::shared_ptr<Account>> m_lineHolders;
};

class ImageByteBudget::Account {
private:
    friend class ImageByteBudget;
    std::size_t share = 0;
    // What of the share is held already; the rest is room granted and not yet filled.
    std::size_t firm = 0;
    // While held: the share it waits for, what of it is held already, and what it waits for
    // beyond its share (counted in m_underWayNeed while it is under way).
    std::optional<std::size_t> wanted;
    std::size_t wantedFirm = 0;
    std::size_t need = 0;
    // While held: whether it waits under way (in m_heldUnderWay, holding bytes) or in the line
    // (in m_line, holding bytes or not).
    bool underWay = false;
    // Its place among the held, and, while it is the first of the line, how many went ahead of
    // it.
    std::uint64_t order = 0;
    // The place its first ask took in the line, which a later ask that waits in the line takes
    // again, as the ask it would have been part of had it come then.
    std::optional<std::uint64_t> firstOrder;
    std::size_t passed = 0;
    // What its last ask said it would start again with, were it sent back (0: what it waits for).
    std::size_t again = 0;
    // While held: whether it was sent back (it starts again once granted), and what it held when
    // it was.
    bool sentBack = false;
    std::size_t filled = 0;
    bool closed = false;
    std::function<void()> resume;
};

}  // namespace pf
