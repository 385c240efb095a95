// The system's record of what the user allowed (camera, photo library) and the prompt that
// asks for it, scripted by tests and hosts.
//
// Each permission has a raw status (0 not determined, 1 restricted, 2 denied, 3 authorized,
// as the platform numbers them) and the answer the user gives when prompted (grant by
// default). A request while the status is not determined shows the prompt (counted), stores
// authorized or denied by the scripted answer and reports the new status; a request once
// determined reports the stored status without a prompt. Reports always arrive on the
// system's own queue ("com.apple.tcc"), never inside the call and never on the main loop:
// in tests that queue is a manual queue the test drains.
//
// One instance per service context. Thread-safe: the status may be read from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/runtime/DispatchQueue.hpp"

namespace pf {

class SystemPermissions {
public:
    enum class Kind { camera, photoLibrary };

    SystemPermissions();
    static std::shared_ptr<SystemPermissions> shared();

    int status(Kind kind) const;
    // Scripting: the stored status (0 to 3; anything else is a programming error).
    void setStatus(Kind kind, int status);
    // Scripting: what the user answers at the next prompts.
    void setPromptAnswer(Kind kind, bool grants);
    // How many prompts were shown.
    int promptCount(Kind kind) const;

    // Prompts when needed, then calls `completion` with the status on the system queue.
    void request(Kind kind, std::function<void(int status)> completion);

    // The queue reports arrive on.
    const DispatchQueue& systemQueue() const { return m_systemQueue; }

private:
    struct Entry {
        int status = 0;
        bool grants = true;
        int prompts = 0;
    };
    Entry& entry(Kind kind) { return kind == Kind::camera ? m_camera : m_photoLibrary; }
    const Entry& entry(Kind kind) const { return kind == Kind::camera ? m_camera : m_photoLibrary; }

    mutable std::mutex m_mutex;
    Entry m_camera;
    Entry m_photoLibrary;
    DispatchQueue m_systemQueue;
};

}  // namespace pf
