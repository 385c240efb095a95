/*
 * Appends each requested sound to a list under a lock and hands out copies, so a caller's list
 * stays fixed while other threads play.
 */
#include "platform/media/SystemSound.hpp"

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<SystemSound> SystemSound::shared() {
    return ServiceContext::current().get<SystemSound>();
}

void SystemSound::play(SystemSoundID sound) {
    std::lock_guard lock(m_mutex);
    m_played.push_back(sound);
}

std::vector<SystemSoundID> SystemSound::played() const {
    std::lock_guard lock(m_mutex);
    return m_played;
}

}  // namespace pf
