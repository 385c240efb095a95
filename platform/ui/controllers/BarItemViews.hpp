// What navigation bars and toolbars share: the view a bar button item shows as, the size it
// takes in a bar, and the bar's background (a fill in the bar tint, or the light bar grey,
// with a hairline along the edge that faces the content). Stateless helpers; main thread.
#pragma once

#include <array>
#include <charconv>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIBarButtonItem;
class UIImageView;
class CALayer;

namespace bars {

inline constexpr CGFloat kEdgeMargin = 8;
inline constexpr CGFloat kItemSpacing = 8;
inline constexpr CGFloat kMinimumItemWidth = 44;
inline constexpr CGFloat kImageSide = 24;
inline const UIColor kBarGrey = UIColor::withWhite(0.97);
inline const UIColor kHairlineGrey = UIColor::withWhite(0.7);
inline const UIColor kDisabledGrey = UIColor::withWhite(0.7);

// The words an item shows: its title, else those of its system item; none for spaces and
// items that show only an image.
std::optional<std::string_view> itemTitle(const UIBarButtonItem& item);

// True for the flexible and fixed spaces, which show no view.
bool isSpace(const UIBarButtonItem& item);

// The view an item shows as: its custom view, else a button that sends the item's action,
// titled in the bar font (bold for the done style), in the item's tint, grey while disabled;
// an image item shows its image as a template in that colour.
std::shared_ptr<UIView> makeItemView(const std::shared_ptr<UIBarButtonItem>& item);

// Appends `number` in decimal, in its shortest form that reads back as it, without building a
// string of its own.
template <typename Number>
void appendNumber(std::string& out, Number number) {
    std::array<char, 64> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    out.append(digits.data(), written.ptr);
}

// What of an item the bar shows, appended to `signature`; a changed signature means its view
// must be made again. Appends without building strings of its own, so that a bar comparing
// its items' signatures on every layout and hit test allocates nothing.
void appendItemSignature(std::string& signature, const UIBarButtonItem& item);

// The room an item's view takes in a bar of `height`: its own width (at least the minimum
// tap width) and the whole height.
Size itemSize(UIView& view, CGFloat height);

// The bar's background, drawn below the bar's views and taking no touches: the bar's
// background image when it has one (an empty image shows nothing), else a fill in the bar
// tint or the bar grey, reaching `above` points over the bar's top (under the status bar) and
// `below` points under its bottom; and a hairline along the edge facing the content (the
// bottom edge, or the top one for bars at the bottom of a screen) unless `hairline` is off.
// The fill and the hairline are layers of the bar's own, so the bar's subviews stay its items;
// an image takes a view, first among the subviews, only while the bar has one. Made on the
// first update, then moved into place by each.
class Background {
public:
    struct Look {
        std::optional<UIColor> tint;
        std::optional<UIImage> image;
        CGFloat above = 0;
        CGFloat below = 0;
        bool hairline = true;
        bool hairlineOnTop = false;
    };
    void update(UIView& bar, const Look& look);
    const std::shared_ptr<CALayer>& fill() const { return m_fill; }
    const std::shared_ptr<CALayer>& hairline() const { return m_hairline; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }

private:
    std::shared_ptr<CALayer> m_fill;
    std::shared_ptr<CALayer> m_hairline;
    std::shared_ptr<UIImageView> m_imageView;
};

}  // namespace bars
}  // namespace pf
