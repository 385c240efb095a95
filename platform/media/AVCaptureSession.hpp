// A capture session over the simulated hardware: camera inputs, still outputs, a preset, and
// running or not.
//
// Configuration may be bracketed by begin/commitConfiguration (nesting counts; a commit
// without a begin is a programming error). An input can be added when the hardware does not
// refuse inputs and neither it nor another input of the same camera is in the session; an
// output when the hardware does not refuse outputs and it is not in yet. Adding what cannot
// be added, or removing what is not there, is a programming error, as on the platform.
//
// `failAtRuntime` stands for a hardware failure: the session stops and posts
// AVCaptureSessionRuntimeErrorNotification on the default centre, with the session as sender
// and the error under AVCaptureSessionErrorKey, on the calling thread.
//
// The camera confines a session to its session queue; the session also locks its state, so
// a read from another thread sees a consistent value. Inputs and outputs are held strongly.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/AVCaptureDeviceInput.hpp"
#include "platform/media/AVCaptureStillImageOutput.hpp"
#include "platform/runtime/Error.hpp"

namespace pf {

class AVCaptureSession : public NSObject, public std::enable_shared_from_this<AVCaptureSession> {
public:
    AVCaptureSession() = default;

    void beginConfiguration();
    void commitConfiguration();
    bool isConfiguring() const;
    // Completed outermost commits.
    int commitCount() const;

    bool canAddInput(const std::shared_ptr<AVCaptureDeviceInput>& input) const;
    void addInput(const std::shared_ptr<AVCaptureDeviceInput>& input);
    void removeInput(const std::shared_ptr<AVCaptureDeviceInput>& input);
    std::vector<std::shared_ptr<AVCaptureDeviceInput>> inputs() const;

    bool canAddOutput(const std::shared_ptr<AVCaptureStillImageOutput>& output) const;
    void addOutput(const std::shared_ptr<AVCaptureStillImageOutput>& output);
    std::vector<std::shared_ptr<AVCaptureStillImageOutput>> outputs() const;
    bool containsOutput(const AVCaptureStillImageOutput* output) const;

    std::string sessionPreset() const;
    void setSessionPreset(std::string preset);

    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // The hardware fails while the session runs (see above).
    void failAtRuntime(const Error& error);

private:
    bool canAddInputLocked(const std::shared_ptr<AVCaptureDeviceInput>& input) const;

    mutable std::mutex m_mutex;
    int m_configurationDepth = 0;
    int m_commits = 0;
    std::vector<std::shared_ptr<AVCaptureDeviceInput>> m_inputs;
    std::vector<std::shared_ptr<AVCaptureStillImageOutput>> m_outputs;
    std::string m_preset = AVCaptureSessionPresetHigh;
    bool m_running = false;
};

}  // namespace pf
