// What a person sees of a gallery entry, and how two pictures of it are compared.
//
// The picture is the stage's window drawn at scale 2; the window shows the on-screen
// keyboard's panel, so a keyboard that shows is that panel there, holding the responder's input
// view and accessory.
// Stateless helpers; main thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/ui/core/UIView.hpp"

namespace gallery {

class Stage;

inline constexpr double kPictureScale = 2;

// One view tree drawn into the picture, with the screen point its bounds' origin lands on.
struct Surface {
    std::shared_ptr<pf::UIView> view;
    pf::Point origin;
    pf::Size size;
};

// What the picture draws, back to front (the window).
std::vector<Surface> surfaces(Stage& stage);

// The stage drawn at kPictureScale.
std::optional<pf::UIImage> picture(Stage& stage);

pf::Result<void> writePNG(const pf::UIImage& image, const std::filesystem::path& path);
pf::Result<pf::UIImage> readPNG(const std::filesystem::path& path);

// How far a picture is from its reference. A pixel differs when one of its channels is more
// than kChannelTolerance apart; the pictures match when they have one size and at most
// kMaxDifferingPixels pixels differ. Small shifts of anti-aliased edges between builds stay
// under the tolerance; a moved view or a changed colour does not.
struct Comparison {
    static constexpr int kChannelTolerance = 48;
    static constexpr int kMaxDifferingPixels = 400;

    bool sameSize = false;
    int differing = 0;
    int worst = 0;
    // The reference faded to grey with the differing pixels in magenta.
    std::optional<pf::UIImage> difference;

    bool matches() const { return sameSize && differing <= kMaxDifferingPixels; }
    std::string summary() const;
};

Comparison compare(const pf::UIImage& actual, const pf::UIImage& reference);

}  // namespace gallery
