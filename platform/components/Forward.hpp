// Forward declarations of pf_components' classes.
#pragma once

namespace pf {

class ImageRequest;
class ImageProcessor;
class ImageTask;
class ImageCache;
class ImageFetcher;
class HttpImageFetcher;
class FakeImageFetcher;
class ImagePipeline;
class ImageByteBudget;
// Keep struct or class here the same as in the definition: some compilers warn on a mismatch or
// encode the keyword in symbol names.
struct ImageLoadingOptions;
struct ImageResponse;
class KeyboardFrameTrackingView;
class Token;
class TokenInputView;
class TokenInputViewDelegate;
class TokenTextField;

}  // namespace pf
