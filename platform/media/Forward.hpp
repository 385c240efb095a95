// Forward declarations of pf_media's classes.
#pragma once

namespace pf {

class AVCaptureConnection;
class AVCaptureDevice;
class AVCaptureDeviceInput;
class AVCaptureSession;
class AVCaptureStillImageOutput;
class AVCaptureVideoPreviewLayer;
class CaptureHardware;
class PHPhotoLibrary;
class QLPreviewItem;
class SystemPermissions;
class SystemSound;
class UISelectionFeedbackGenerator;
class UIWebViewDelegate;
class URLOpener;
class WebViewModel;
struct CMSampleBuffer;
struct URLRequest;
struct WKWebViewConfiguration;

}  // namespace pf
