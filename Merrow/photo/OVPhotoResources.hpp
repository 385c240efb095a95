// The photo and image-viewing screens' resources in the framework's bundle: the nib of the
// full-screen image viewer and the storyboard "ImagePicker" of the image picker screen. Registered once per
// service context, on first use. Main thread.
#pragma once

namespace ov {

void registerPhotoResources();

}  // namespace ov
