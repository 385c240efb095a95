// The picture bytes an image pipeline holds, counted against a budget. Each load has an account
// whose share is what it holds (or is sure to hold) now; the pipeline sets it from the main loop
// and a download asks for more from the HTTP transport's thread as its bytes arrive.
//
// A request for more is granted when the total stays within the budget, and never past it.
// Otherwise the account is held until room is made: then each held account whose share now fits
// is granted, the smallest shares first (those of one size in the order they came), so that a
// small picture is not held behind large ones, and each granted one is told through its
// `resume`. A held account that can never go on (its share is larger than the whole budget, or
// every account holding bytes is held, each waiting for room the others hold) is named by
// giveUp(), so that its owner closes it.
//
// A share may be more than what its account holds yet: a download counts the length its answer
// announced and the pixels its header gives before they are in. That room, granted and not yet
// filled, may be taken back (takeBack): the account then counts what it holds, the held
// accounts that now fit go on, and its next ask waits behind them. Thread-safe; `resume` is
// called on the thread that made room, outside the lock.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pf {

class ImageByteBudget {
public:
    class Account;

    explicit ImageByteBudget(std::size_t budget) : m_budget(budget) {}

    std::shared_ptr<Account> open(std::function<void()> resume);
    // Asks for `share` in place of what the account counts now, of which `firm` (all of it when
    // none) is held already and the rest is room to fill. True when granted (or when the account
    // already counts as much, or is closed); false when it is held.
    bool ask(const std::shared_ptr<Account>& account, std::size_t share,
             std::optional<std::size_t> firm = std::nullopt);
    // Takes back the room the account was granted and has not filled: it counts what it holds,
    // and the held accounts that now fit go on. False when it had no such room (or is held, or
    // closed).
    bool takeBack(const std::shared_ptr<Account>& account);
    // Whether the account runs with room it has not filled.
    bool reserves(const std::shared_ptr<Account>& account) const;
    // Whether the account is held for room.
    bool isHeld(const std::shared_ptr<Account>& account) const;
    // Counts `share` in place of what the account counts now, whatever the budget (bytes that
    // are in already), and holds it no more.
    void set(const std::shared_ptr<Account>& account, std::size_t share);
    // The account counts nothing from now on, is held no more and asks for nothing.
    void close(const std::shared_ptr<Account>& account);

    std::size_t held() const;
    // The accounts held for room.
    std::size_t waiting() const;

    // A held account that has to give up for the others to go on, when one has: one whose share
    // is larger than the whole budget (`larger`), or else, while no account that runs holds
    // bytes and none of the held fits, the held one holding the fewest bytes (its bytes are
    // what the others wait for). None while the held go on as the others make room.
    struct GiveUp {
        std::shared_ptr<Account> account;
        bool larger = false;
    };
    std::optional<GiveUp> giveUp() const;
    std::size_t budget() const { return m_budget; }

private:
    // Under the lock: whether an account that is not held holds bytes.
    bool anyRuns() const;
    bool fits(const Account& account, std::size_t share) const;
    using Resume = std::pair<const Account*, std::function<void()>>;
    // Under the lock: grants the held accounts that now fit; their resumes, to call after.
    std::vector<Resume> grantHeld();
    void count(Account& account, std::size_t share);

    mutable std::mutex m_mutex;
    const std::size_t m_budget;
    std::size_t m_held = 0;
    std::vector<std::shared_ptr<Account>> m_open;
    // The accounts held, in the order they came.
    std::vector<std::shared_ptr<Account>> m_queue;
};

class ImageByteBudget::Account {
private:
    friend class ImageByteBudget;
    std::size_t share = 0;
    // What of the share is held already; the rest is room granted and not yet filled.
    std::size_t firm = 0;
    // While held: the share it waits for, and what of it is held already.
    std::optional<std::size_t> wanted;
    std::size_t wantedFirm = 0;
    bool closed = false;
    std::function<void()> resume;
};

}  // namespace pf
