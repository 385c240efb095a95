/*
 * Converts between interface and video orientations by matching names, not by casting numbers. The
 * two functions undo each other for the four real orientations; Unknown becomes portrait and so
 * comes back as Portrait.
 */
#include "platform/media/AVFoundationTypes.hpp"

namespace pf {

AVCaptureVideoOrientation videoOrientation(InterfaceOrientation orientation) {
    switch (orientation) {
        case InterfaceOrientation::PortraitUpsideDown:
            return AVCaptureVideoOrientation::portraitUpsideDown;
        case InterfaceOrientation::LandscapeRight:
            return AVCaptureVideoOrientation::landscapeRight;
        case InterfaceOrientation::LandscapeLeft:
            return AVCaptureVideoOrientation::landscapeLeft;
        case InterfaceOrientation::Portrait:
        case InterfaceOrientation::Unknown:
            // Breaking out, with no default label, lets the compiler warn about an enumerator left
            // out, while the return after the switch still covers Unknown and out-of-range values.
            break;
    }
    return AVCaptureVideoOrientation::portrait;
}

InterfaceOrientation interfaceOrientation(AVCaptureVideoOrientation orientation) {
    switch (orientation) {
        case AVCaptureVideoOrientation::portraitUpsideDown:
            return InterfaceOrientation::PortraitUpsideDown;
        case AVCaptureVideoOrientation::landscapeRight:
            return InterfaceOrientation::LandscapeRight;
        case AVCaptureVideoOrientation::landscapeLeft:
            return InterfaceOrientation::LandscapeLeft;
        case AVCaptureVideoOrientation::portrait:
            break;
    }
    return InterfaceOrientation::Portrait;
}

}  // namespace pf
