/*
 * Parks server threads on one condition variable until their key is released; the arrival counts
 * and the held and released keys share one mutex.
 */
#include "platform/testkit/net/HeldAnswers.hpp"

#include <chrono>

#include "platform/runtime/MainLoop.hpp"

namespace pf::test {

int HeldAnswers::hold(const std::string& name) {
    std::unique_lock lock(m_mutex);
    const int number = ++m_arrivals[name];
    const std::string key = number == 1 ? name : name + "#" + std::to_string(number);
    m_held.insert(key);
    pf::post([] {});
    // The wait gives the mutex up while it sleeps, so release() can get in. A key released
    // beforehand passes at once, since released keys stay in the set.
    m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_all || m_released.count(key) != 0; });
    m_held.erase(key);
    return number;
}

bool HeldAnswers::isHeld(const std::string& key) const {
    std::lock_guard lock(m_mutex);
    return m_held.count(key) != 0;
}

void HeldAnswers::release(const std::string& key) {
    std::lock_guard lock(m_mutex);
    m_released.insert(key);
    m_changed.notify_all();
}

void HeldAnswers::releaseAll() {
    std::lock_guard lock(m_mutex);
    m_all = true;
    m_changed.notify_all();
}

}  // namespace pf::test
