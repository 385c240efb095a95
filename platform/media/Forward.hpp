// Forward declarations of pf_media's classes.
#pragma once

namespace pf {

// Lets headers name these classes in pointers, references and function declarations without
// including their full headers. Code that creates one, derives from it or calls its members still
// needs the defining header, because the types are incomplete here.
class AVCaptureConnection;
class AVCaptureDevice;
class AVCaptureDeviceInput;
class AVCaptureSession;
class AVCaptureStillImageOutput;
class AVCaptureVideoPreviewLayer;
class CaptureHardware;
class MFMailComposeViewController;
class MFMailComposeViewControllerDelegate;
class MFMessageComposeViewController;
class MFMessageComposeViewControllerDelegate;
class MessageUIServices;
class PHPhotoLibrary;
class QLPreviewController;
class QLPreviewControllerDataSource;
class QLPreviewItem;
class SystemPermissions;
class SystemSound;
class UIImagePickerController;
class UIImagePickerControllerDelegate;
class UISelectionFeedbackGenerator;
class UIWebViewDelegate;
class URLOpener;
class WebViewModel;
struct CMSampleBuffer;
struct URLRequest;
struct WKWebViewConfiguration;

}  // namespace pf
