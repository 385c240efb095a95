/*
 * Keeps a status, a scripted answer and a prompt count for each permission under one mutex. A
 * request settles the status inside the call; only the report of it is put off to the system
 * queue.
 */
#include "platform/media/SystemPermissions.hpp"

#include "platform/runtime/Error.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

SystemPermissions::SystemPermissions() : m_systemQueue("com.apple.tcc") {}

std::shared_ptr<SystemPermissions> SystemPermissions::shared() {
    return ServiceContext::current().get<SystemPermissions>();
}

int SystemPermissions::status(Kind kind) const {
    std::lock_guard lock(m_mutex);
    return entry(kind).status;
}

void SystemPermissions::setStatus(Kind kind, int status) {
    precondition(status >= 0 && status <= 3, "SystemPermissions: a status is 0 to 3");
    std::lock_guard lock(m_mutex);
    entry(kind).status = status;
}

void SystemPermissions::setPromptAnswer(Kind kind, bool grants) {
    std::lock_guard lock(m_mutex);
    entry(kind).grants = grants;
}

int SystemPermissions::promptCount(Kind kind) const {
    std::lock_guard lock(m_mutex);
    return entry(kind).prompts;
}

void SystemPermissions::request(Kind kind, std::function<void(int status)> completion) {
    precondition(static_cast<bool>(completion), "SystemPermissions::request needs a completion");
    int status = 0;
    {
        std::lock_guard lock(m_mutex);
        auto& e = entry(kind);
        // Test and change share one lock, so of two requests made at once only the first counts a
        // prompt; the second already finds 2 or 3.
        if (e.status == 0) {
            ++e.prompts;
            e.status = e.grants ? 3 : 2;
        }
        status = e.status;
    }
    // The status is captured by value, so a later setStatus does not change what this report says.
    m_systemQueue.async([completion = std::move(completion), status] { completion(status); });
}

}  // namespace pf
