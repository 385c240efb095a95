// The plain values of the camera stand-in: media types, authorisation states, camera
// positions, video orientations, preview gravities, presets and the keys of capture settings
// and notifications. Plain values; no thread affinity.
#pragma once

#include "platform/runtime/PlatformInfo.hpp"

namespace pf {

enum class AVMediaType { video };

enum class AVAuthorizationStatus : int { notDetermined = 0, restricted = 1, denied = 2, authorized = 3 };

enum class AVCaptureDevicePosition : int { unspecified = 0, back = 1, front = 2 };

enum class AVCaptureVideoOrientation : int {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4,
};

enum class AVLayerVideoGravity { resizeAspect, resizeAspectFill, resize };

inline constexpr const char* AVCaptureSessionPresetHigh = "AVCaptureSessionPresetHigh";
inline constexpr const char* AVCaptureSessionPresetPhoto = "AVCaptureSessionPresetPhoto";

inline constexpr const char* AVVideoCodecKey = "AVVideoCodecKey";
inline constexpr const char* AVVideoCodecJPEG = "jpeg";

// Posted on the default centre with the session as sender; the error sits in the user info.
inline constexpr const char* AVCaptureSessionRuntimeErrorNotification =
    "AVCaptureSessionRuntimeErrorNotification";
inline constexpr const char* AVCaptureSessionErrorKey = "AVCaptureSessionErrorKey";

inline constexpr const char* kAVFoundationErrorDomain = "AVFoundationErrorDomain";

// The video orientation named like the interface orientation; portrait for any other value.
AVCaptureVideoOrientation videoOrientation(InterfaceOrientation orientation);
// The interface orientation named like the video orientation.
InterfaceOrientation interfaceOrientation(AVCaptureVideoOrientation orientation);

}  // namespace pf
