// The building blocks the form builder's nibs are made of, in code: stacks, wrapping labels,
// image views held at a fixed size, the title-over-subtitle stack, and a view pinned inside a
// content view between margins. The cell helpers connect what they build to NFBCell's outlets.
// Each call makes new views; nothing is kept. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace nfb {

// The content margins of the form's cells and headers before the row theme sets them.
inline constexpr pf::CGFloat kNibLeadingMargin = 15;
inline constexpr pf::CGFloat kNibTrailingMargin = 10;

// A stack of the given axis, spacing and alignment; its distribution is the stack's own (fill).
std::shared_ptr<pf::UIStackView> makeStack(
    pf::UILayoutConstraintAxis axis, pf::CGFloat spacing,
    pf::UIStackViewAlignment alignment = pf::UIStackViewAlignment::fill);

// A label that takes as many lines as its text needs.
std::shared_ptr<pf::UILabel> makeWrappingLabel();

// An image view held at `side` × `side` by width and height constraints of its own.
struct NFBSizedImageView {
    std::shared_ptr<pf::UIImageView> view;
    std::shared_ptr<pf::NSLayoutConstraint> width;
    std::shared_ptr<pf::NSLayoutConstraint> height;
};
NFBSizedImageView makeSizedImageView(pf::CGFloat side);

// A vertical stack, `spacing` points apart, of a wrapping title over a wrapping subtitle.
struct NFBTitleStack {
    std::shared_ptr<pf::UIStackView> stack;
    std::shared_ptr<pf::UILabel> title;
    std::shared_ptr<pf::UILabel> subtitle;
};
NFBTitleStack makeTitleStack(pf::CGFloat spacing = 2);

// The constraints that hold a pinned view: its leading and top edges from the content's,
// the content's trailing and bottom edges from the view's.
struct NFBPinConstraints {
    std::shared_ptr<pf::NSLayoutConstraint> left;
    std::shared_ptr<pf::NSLayoutConstraint> right;
    std::shared_ptr<pf::NSLayoutConstraint> top;
    std::shared_ptr<pf::NSLayoutConstraint> bottom;
};
// Adds `view` (laid out by constraints only) to `content`, `margins` inside its edges, and
// adds the four constraints to `content`.
NFBPinConstraints pinInside(pf::UIView& content, const std::shared_ptr<pf::UIView>& view,
                            const pf::EdgeInsets& margins);

// pinInside the cell's content view between the form's margins, `inset` points from the top
// and the bottom; the side constraints become the cell's leftContentConstraint and
// rightContentConstraint.
void pinInsideContent(NFBCell& cell, const std::shared_ptr<pf::UIView>& view, pf::CGFloat inset);

// Connects the image and its size constraints to the cell's image outlets.
void connectImage(NFBCell& cell, const NFBSizedImageView& image);

// The line most cells show: a horizontal stack, 8 points apart and centred, of [image
// (30 × 30), a vertical stack 2 points apart of wrapping title, wrapping subtitle and the
// validation message, which takes `errorLines` lines]. The labels and the image become the
// cell's outlets.
struct NFBStandardLine {
    std::shared_ptr<pf::UIStackView> line;
    std::shared_ptr<pf::UIStackView> texts;
};
NFBStandardLine makeStandardLine(NFBCell& cell, int errorLines = 1);

}  // namespace nfb
