// Forward declarations of the photo capture and image viewing classes.
#pragma once

struct OVUtilities;
class OVAnimatableImageView;
class OVImageViewerConfiguration;
class OVImageViewerController;
class OVImageViewerTransitioningHandler;
class OVImageViewerPresentationTransition;
class OVImageViewerDismissalTransition;
class OVImageViewerDismissalInteractor;
class OVPhotoInputKeyboard;
