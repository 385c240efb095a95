// Image-view setters of the framework's cells and screens: UIImageView.nkImage, which hides
// an empty image view inside a stack view, and two ways of filling a view from a remote URL
// through the shared image pipeline (setUrlImage(url:circular:defaultImage:targetSize:) and
// nkLoad(url:)). Free functions in `nk`; no state of their own. Main thread.
//
// The remote loads return at once and report nothing: the pipeline puts the image into the
// view when it arrives, with its shared default options (what the view shows after a failure
// is the pipeline's). A newer load into the same view supersedes an older one, and so does a
// picture given to the view (setNkImage, setUrlImage's default image, nkLoad without a URL): the
// view's image is set, which ends the load bound to it, so that what it brings never lands in a
// view that shows something else since (a reused cell's earlier row). Only http and https
// addresses are fetched; others fail in the pipeline's fetcher without a request.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/net/HttpTypes.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/values/Url.hpp"

namespace nk {

// What setUrlImage asks of the network: cached data when there is some, else a load, with a
// time-out of 5 s.
inline constexpr pf::CachePolicy kUrlImageCachePolicy = pf::CachePolicy::returnCacheDataElseLoad;
inline constexpr double kUrlImageTimeout = 5.0;

// The view's image.
const std::optional<pf::UIImage>& nkImage(const pf::UIImageView& view);
// Inside a stack view (the direct superview's class): an image is set and shows the view;
// none hides the view, then clears its image. Elsewhere only the image is set (none clears it,
// the view stays visible).
void setNkImage(pf::UIImageView& view, std::optional<pf::UIImage> image);

// Shows `defaultImage` (none clears the view), then, with a URL, starts a load of it: the
// request has the cache policy and time-out above; with `targetSize` (points) the image is
// resized to targetSize × the screen's scale in pixels, aspect fit, never enlarged; with
// `circular` an elliptical mask (processing step "circularAvatar") is applied. The view must
// be owned by a shared pointer, as every view is.
void setUrlImage(pf::UIImageView& view, const std::optional<pf::Url>& url, bool circular = false,
                 std::optional<pf::UIImage> defaultImage = std::nullopt,
                 std::optional<pf::Size> targetSize = std::nullopt);

// Without a URL: clears the image (inside a stack view, hides the view first). With one: starts
// a load of the plain URL (no request settings of its own) and, inside a stack view, shows the
// view at once, before any image arrives.
void nkLoad(pf::UIImageView& view, const std::optional<pf::Url>& url);

}  // namespace nk
