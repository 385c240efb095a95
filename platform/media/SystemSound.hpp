// System sounds (AudioServicesPlaySystemSound): nothing is heard here; every sound asked for
// is recorded in order so that tests can read it. One record per service context; main
// thread or any thread (locked).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace pf {

using SystemSoundID = std::uint32_t;

// The camera shutter.
inline constexpr SystemSoundID kSystemSoundShutter = 1108;

class SystemSound {
public:
    static std::shared_ptr<SystemSound> shared();

    void play(SystemSoundID sound);
    std::vector<SystemSoundID> played() const;

private:
    mutable std::mutex m_mutex;
    std::vector<SystemSoundID> m_played;
};

// AudioServicesPlaySystemSound.
inline void AudioServicesPlaySystemSound(SystemSoundID sound) {
    SystemSound::shared()->play(sound);
}

}  // namespace pf
