/*
 * Keeps a capture session's inputs, outputs, preset, running flag and configuration depth behind
 * one non-recursive mutex. Adding is guarded by a precondition on the same test that callers can
 * make beforehand. Adding an output also hands it a link back to this session, which the output
 * later follows to decide whether its connection is live. Configuration brackets are only counted:
 * adds and removals take effect at once, inside or outside a bracket.
 */
#include "platform/media/AVCaptureSession.hpp"

#include <algorithm>

#include "platform/media/CaptureHardware.hpp"
#include "platform/runtime/NotificationCenter.hpp"

namespace pf {

void AVCaptureSession::beginConfiguration() {
    std::lock_guard lock(m_mutex);
    ++m_configurationDepth;
}

void AVCaptureSession::commitConfiguration() {
    std::lock_guard lock(m_mutex);
    precondition(m_configurationDepth > 0,
                 "AVCaptureSession: commitConfiguration without beginConfiguration");
    // Only the outermost commit counts: begin, begin, commit, commit takes the depth through 1, 2,
    // 1, 0 and raises m_commits once, at the last step.
    if (--m_configurationDepth == 0) {
        ++m_commits;
    }
}

bool AVCaptureSession::isConfiguring() const {
    std::lock_guard lock(m_mutex);
    return m_configurationDepth > 0;
}

int AVCaptureSession::commitCount() const {
    std::lock_guard lock(m_mutex);
    return m_commits;
}

// Expects the caller to hold m_mutex, which cannot be locked twice by one thread. addInput keeps
// that lock from this test through the push, so no duplicate can slip in between.
bool AVCaptureSession::canAddInputLocked(const std::shared_ptr<AVCaptureDeviceInput>& input) const {
    if (!input || CaptureHardware::shared()->refusesInputs()) {
        return false;
    }
    return std::none_of(m_inputs.begin(), m_inputs.end(),
                        [&](const auto& held) { return held == input || held->device() == input->device(); });
}

bool AVCaptureSession::canAddInput(const std::shared_ptr<AVCaptureDeviceInput>& input) const {
    std::lock_guard lock(m_mutex);
    return canAddInputLocked(input);
}

void AVCaptureSession::addInput(const std::shared_ptr<AVCaptureDeviceInput>& input) {
    std::lock_guard lock(m_mutex);
    precondition(canAddInputLocked(input), "AVCaptureSession: cannot add this input");
    m_inputs.push_back(input);
}

void AVCaptureSession::removeInput(const std::shared_ptr<AVCaptureDeviceInput>& input) {
    std::lock_guard lock(m_mutex);
    auto it = std::find(m_inputs.begin(), m_inputs.end(), input);
    precondition(it != m_inputs.end(), "AVCaptureSession: the input is not in the session");
    m_inputs.erase(it);
}

std::vector<std::shared_ptr<AVCaptureDeviceInput>> AVCaptureSession::inputs() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy of the list, so callers can iterate it after the lock is gone while the
    // session changes.
    return m_inputs;
}

bool AVCaptureSession::canAddOutput(const std::shared_ptr<AVCaptureStillImageOutput>& output) const {
    std::lock_guard lock(m_mutex);
    return output && !CaptureHardware::shared()->refusesOutputs() &&
           std::find(m_outputs.begin(), m_outputs.end(), output) == m_outputs.end();
}

void AVCaptureSession::addOutput(const std::shared_ptr<AVCaptureStillImageOutput>& output) {
    // canAddOutput locks m_mutex itself, so it has to be called before the scope below takes the
    // lock.
    precondition(canAddOutput(output), "AVCaptureSession: cannot add this output");
    {
        std::lock_guard lock(m_mutex);
        m_outputs.push_back(output);
    }
    // setSession takes the output's own mutex; calling it after the scope has ended keeps the two
    // locks from nesting.
    output->setSession(shared_from_this());
}

std::vector<std::shared_ptr<AVCaptureStillImageOutput>> AVCaptureSession::outputs() const {
    std::lock_guard lock(m_mutex);
    return m_outputs;
}

bool AVCaptureSession::containsOutput(const AVCaptureStillImageOutput* output) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_outputs.begin(), m_outputs.end(),
                       [&](const auto& held) { return held.get() == output; });
}

std::string AVCaptureSession::sessionPreset() const {
    std::lock_guard lock(m_mutex);
    return m_preset;
}

void AVCaptureSession::setSessionPreset(std::string preset) {
    std::lock_guard lock(m_mutex);
    m_preset = std::move(preset);
}

void AVCaptureSession::startRunning() {
    std::lock_guard lock(m_mutex);
    m_running = true;
}

void AVCaptureSession::stopRunning() {
    std::lock_guard lock(m_mutex);
    m_running = false;
}

bool AVCaptureSession::isRunning() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

void AVCaptureSession::failAtRuntime(const Error& error) {
    // The flag is cleared before posting, so observers already see a stopped session, and
    // stopRunning has released the mutex by then, so they may call back into it. shared_from_this
    // needs the session to be owned by a shared_ptr.
    stopRunning();
    NotificationCenter::defaultCenter()->post(AVCaptureSessionRuntimeErrorNotification, shared_from_this(),
                                              UserInfo{{AVCaptureSessionErrorKey, error}});
}

}  // namespace pf
