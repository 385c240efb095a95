#include "platform/components/ImageByteBudget.hpp"

#include <algorithm>

namespace pf {

std::shared_ptr<ImageByteBudget::Account> ImageByteBudget::open(std::function<void()> resume) {
    auto account = std::make_shared<Account>();
    account->resume = std::move(resume);
    std::lock_guard lock(m_mutex);
    m_open.push_back(account);
    return account;
}

bool ImageByteBudget::anyRuns() const {
    return std::any_of(m_open.begin(), m_open.end(),
                       [](const auto& account) { return account->share > 0 && !account->wanted; });
}

bool ImageByteBudget::fits(const Account& account, std::size_t share) const {
    const std::size_t others = m_held - account.share;
    return share <= m_budget && others <= m_budget - share;
}

void ImageByteBudget::count(Account& account, std::size_t share) {
    m_held = m_held - account.share + share;
    account.share = share;
    account.firm = std::min(account.firm, share);
}

bool ImageByteBudget::ask(const std::shared_ptr<Account>& account, std::size_t share,
                          std::optional<std::size_t> firm) {
    std::unique_lock lock(m_mutex);
    if (account->closed) {
        return true;
    }
    if (share <= account->share) {
        account->firm = std::max(account->firm, std::min(firm.value_or(share), account->share));
        return true;
    }
    if (fits(*account, share)) {
        count(*account, share);
        account->firm = std::min(firm.value_or(share), share);
        account->wanted.reset();
        std::erase(m_queue, account);
        return true;
    }
    if (!account->wanted) {
        m_queue.push_back(account);
    }
    account->wanted = share;
    account->wantedFirm = std::min(firm.value_or(share), share);
    return false;
}

std::vector<ImageByteBudget::Resume> ImageByteBudget::grantHeld() {
    std::vector<Resume> resumes;
    // The smallest shares first, those of one size in the order they came.
    std::vector<std::shared_ptr<Account>> order = m_queue;
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return *a->wanted < *b->wanted; });
    for (const auto& held : order) {
        Account& account = *held;
        if (fits(account, *account.wanted)) {
            count(account, *account.wanted);
            account.firm = account.wantedFirm;
            account.wanted.reset();
            if (account.resume) {
                resumes.emplace_back(&account, account.resume);
            }
            std::erase(m_queue, held);
        }
    }
    return resumes;
}

void ImageByteBudget::set(const std::shared_ptr<Account>& account, std::size_t share) {
    std::vector<Resume> resumes;
    {
        std::lock_guard lock(m_mutex);
        if (account->closed) {
            return;
        }
        const bool wasHeld = account->wanted.has_value();
        const std::size_t before = account->share;
        count(*account, share);
        account->firm = share;
        account->wanted.reset();
        std::erase(m_queue, account);
        if (share < before || wasHeld) {
            resumes = grantHeld();
        }
    }
    for (const auto& entry : resumes) {
        entry.second();
    }
}

void ImageByteBudget::close(const std::shared_ptr<Account>& account) {
    std::vector<Resume> resumes;
    {
        std::lock_guard lock(m_mutex);
        if (account->closed) {
            return;
        }
        count(*account, 0);
        account->closed = true;
        account->wanted.reset();
        account->resume = nullptr;
        std::erase(m_queue, account);
        std::erase(m_open, account);
        resumes = grantHeld();
    }
    for (const auto& entry : resumes) {
        entry.second();
    }
}

bool ImageByteBudget::takeBack(const std::shared_ptr<Account>& account) {
    std::vector<Resume> resumes;
    {
        std::lock_guard lock(m_mutex);
        if (account->closed || account->wanted || account->share <= account->firm) {
            return false;
        }
        count(*account, account->firm);
        resumes = grantHeld();
    }
    for (const auto& entry : resumes) {
        entry.second();
    }
    return true;
}

bool ImageByteBudget::reserves(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return !account->closed && !account->wanted && account->share > account->firm;
}

bool ImageByteBudget::isHeld(const std::shared_ptr<Account>& account) const {
    std::lock_guard lock(m_mutex);
    return account->wanted.has_value();
}

std::size_t ImageByteBudget::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

std::size_t ImageByteBudget::waiting() const {
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

std::optional<ImageByteBudget::GiveUp> ImageByteBudget::giveUp() const {
    std::lock_guard lock(m_mutex);
    for (const auto& held : m_queue) {
        if (*held->wanted > m_budget) {
            return GiveUp{held, true};
        }
    }
    // Held ones that fit were granted as the room was made: while nothing that runs holds bytes,
    // no more room comes but from the held themselves.
    if (m_queue.empty() || anyRuns()) {
        return std::nullopt;
    }
    std::shared_ptr<Account> fewest;
    for (const auto& held : m_queue) {
        if (held->share > 0 && (!fewest || held->share < fewest->share)) {
            fewest = held;
        }
    }
    if (!fewest) {
        return std::nullopt;
    }
    return GiveUp{fewest, false};
}

}  // namespace pf
