/*
 * Looks for layout and legibility faults in a screen that has already been drawn. `checkScreen`
 * starts a `Checker` at the root view of each surface; it walks down the tree carrying the clip,
 * the opacity and whether an ancestor was reported. For a view with text, `drawnText` gives the
 * text and its box, which is laid out again to see what it needs. The contrast check then reads
 * the drawn picture, so views and picture must show the same state. Findings are collected as
 * sentences.
 */
#include "apps/gallery/GalleryChecks.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "platform/gfx/Bitmap.hpp"
#include "platform/render/PangoTextLayout.hpp"
#include "platform/render/TextSpecs.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace gallery {

namespace {

// Compared with a view's own alpha, not with the product along its ancestors.
constexpr pf::CGFloat kMinimumAlpha = 0.01;
// Layout rounding: a text may overrun its box by this much.
constexpr pf::CGFloat kSlack = 1;
// A text whose contrast ratio with the colour behind it is below this cannot be read.
constexpr double kMinimumContrast = 1.35;
// Inset of a text field's text by border style, as the renderer draws it.
constexpr pf::CGFloat kRoundedFieldInset = 7;
constexpr pf::CGFloat kLineFieldInset = 4;

// `typeid` on a reference gives the dynamic type, so a subclass appears under its own name. The
// demangled string is allocated with malloc and belongs to the caller, hence the free; on failure
// the pointer is null, which free accepts, and the mangled name is used.
std::string typeName(const pf::UIView& view) {
    const char* mangled = typeid(view).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

std::string describe(const pf::UIView& view, const pf::Rect& screen) {
    std::ostringstream out;
    out << typeName(view);
    if (!view.accessibilityIdentifier.empty()) {
        out << " '" << view.accessibilityIdentifier << "'";
    }
    if (auto text = view.dumpText(); text && !text->empty()) {
        std::string shown = *text;
        // Keeps a report to one readable line; a longer text is cut and marked with dots.
        if (shown.size() > 40) {
            shown = shown.substr(0, 40) + "...";
        }
        out << " \"" << shown << "\"";
    }
    out << " at (" << std::round(screen.minX()) << ", " << std::round(screen.minY()) << ", "
        << std::round(screen.width()) << " x " << std::round(screen.height()) << ")";
    return out.str();
}

// Rounds to one decimal for the messages: 12.34 becomes "12.3" and 12 stays "12".
std::string galleryChecksNumber(double value) {
    std::ostringstream out;
    out << std::round(value * 10) / 10;
    return out.str();
}

// Each edge may overrun by the slack: in a window 375 wide, a view from -1 to 376 still counts as
// inside.
bool contains(const pf::Rect& outer, const pf::Rect& inner) {
    return inner.minX() >= outer.minX() - kSlack && inner.minY() >= outer.minY() - kSlack &&
           inner.maxX() <= outer.maxX() + kSlack && inner.maxY() <= outer.maxY() + kSlack;
}

pf::Rect intersection(const pf::Rect& a, const pf::Rect& b) {
    const pf::CGFloat x0 = std::max(a.minX(), b.minX());
    const pf::CGFloat y0 = std::max(a.minY(), b.minY());
    const pf::CGFloat x1 = std::min(a.maxX(), b.maxX());
    const pf::CGFloat y1 = std::min(a.maxY(), b.maxY());
    // Rectangles that do not meet give a zero size and not a negative one. Such a result stays
    // empty when it is intersected again, which the nested clips in `walk` need.
    if (x1 <= x0 || y1 <= y0) {
        return {x0, y0, 0, 0};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Less than half a point in either direction counts as nothing visible, so slivers left by
// rounding are not checked.
bool isEmpty(const pf::Rect& rect) {
    return rect.width() < 0.5 || rect.height() < 0.5;
}

// Relative luminance of an sRGB colour (components 0…1).
double luminance(double r, double g, double b) {
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// Takes the luminances in either order. Equal ones give 1, black on white gives 21.
double contrast(double l1, double l2) {
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// A piece of text as a view draws it: the layout description and the box it is drawn in
// (the view's bounds coordinates), with how it may wrap.
struct DrawnText {
    pf::TextLayoutSpec spec;
    pf::Rect box;
    enum class Kind { label, field, textView } kind = Kind::label;
    int maxLines = 0;
    bool scrolls = false;
    pf::NSTextAlignment alignment = pf::NSTextAlignment::natural;
};

// Turns a label, text field or text view into one common form, so the checks need not know the
// control. Other views, and controls with nothing to draw, give nothing. The box is in the view's
// own coordinates.
std::optional<DrawnText> drawnText(const pf::UIView& view) {
    DrawnText drawn;
    if (auto* label = dynamic_cast<const pf::UILabel*>(&view)) {
        const auto& text = label->attributedText();
        if (!text || text->length() == 0) {
            return std::nullopt;
        }
        drawn.spec = pf::render::layoutSpec(*text, label->font(), label->textColor());
        drawn.box = label->bounds();
        drawn.maxLines = label->numberOfLines();
        drawn.alignment = label->textAlignment();
        return drawn;
    }
    if (auto* field = dynamic_cast<const pf::UITextField*>(&view)) {
        // The order decides what is measured: typed text first, then the attributed placeholder,
        // then the plain one.
        if (field->hasText()) {
            drawn.spec =
                pf::render::layoutSpec(pf::AttributedString::fromUtf16(field->utf16Text()), field->font(),
                                       field->textColor().value_or(pf::UIColor::black()));
            // A field being edited scrolls its text to the caret.
            drawn.scrolls = field->isEditing();
        } else if (field->attributedPlaceholder()) {
            drawn.spec = pf::render::layoutSpec(*field->attributedPlaceholder(), field->font(),
                                                pf::UIColor::withWhite(0.7));
        } else if (field->placeholder() && !field->placeholder()->empty()) {
            drawn.spec = pf::render::layoutSpec(pf::AttributedString(*field->placeholder()), field->font(),
                                                pf::UIColor::withWhite(0.7));
        } else {
            return std::nullopt;
        }
        pf::CGFloat inset = 0;
        switch (field->borderStyle()) {
            case pf::UITextBorderStyle::roundedRect:
                inset = kRoundedFieldInset;
                break;
            case pf::UITextBorderStyle::line:
            case pf::UITextBorderStyle::bezel:
                inset = kLineFieldInset;
                break;
            case pf::UITextBorderStyle::none:
                break;
        }
        // Only the sides are inset: a rounded field 200 wide leaves 186 for its text.
        drawn.box = field->bounds().insetBy({0, inset, 0, inset});
        drawn.kind = DrawnText::Kind::field;
        drawn.maxLines = 1;
        drawn.alignment = field->textAlignment();
        return drawn;
    }
    if (auto* textView = dynamic_cast<const pf::UITextView*>(&view)) {
        if (textView->attributedText().length() == 0) {
            return std::nullopt;
        }
        drawn.spec = pf::render::layoutSpec(textView->attributedText(), textView->font(),
                                            textView->textColor().value_or(pf::UIColor::black()));
        const pf::EdgeInsets inset = textView->textContainerInset();
        const pf::CGFloat padding = textView->lineFragmentPadding();
        // Starts at 0, 0 and not at the origin of the bounds, which in a scroll view is the scroll
        // offset. The box thus stays with the text, and converting it to the window accounts for
        // the scrolling.
        const pf::Rect content{0, 0, textView->bounds().width(), textView->bounds().height()};
        drawn.box = content.insetBy({inset.top, inset.left + padding, inset.bottom, inset.right + padding});
        drawn.kind = DrawnText::Kind::textView;
        drawn.scrolls = textView->isScrollEnabled();
        drawn.alignment = textView->textAlignment();
        return drawn;
    }
    return std::nullopt;
}

// Runs of separators give no empty words, so "a  b" gives two. The last word has no separator
// after it and is added after the loop.
std::vector<std::u16string> galleryChecksWords(const std::u16string& text) {
    std::vector<std::u16string> result;
    std::u16string word;
    for (char16_t c : text) {
        if (c == u' ' || c == u'\n' || c == u'\t' || c == u'\r' || c == u'\u2028' || c == u'\u00A0') {
            if (!word.empty()) {
                result.push_back(word);
                word.clear();
            }
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) {
        result.push_back(word);
    }
    return result;
}

// Width of the widest word of the text in its default font.
pf::CGFloat longestWordWidth(const pf::TextLayoutSpec& spec) {
    pf::CGFloat widest = 0;
    for (const auto& word : galleryChecksWords(spec.text)) {
        // Each word is laid out alone with no width limit, so the result is its natural width. A
        // text without words gives 0.
        pf::TextLayoutSpec one;
        one.text = word;
        one.font = spec.font;
        widest = std::max(widest, pf::PangoTextLayout(one).size().width);
    }
    return widest;
}

// Carries what stays the same during a check and collects the faults. Picture and options are held
// by reference and must outlive the checker.
class Checker {
public:
    Checker(const pf::UIImage& picture, const CheckOptions& options, pf::Rect screen)
        : m_picture(picture), m_options(options), m_screen(screen) {}

    // Visits a view before its children, so faults come out in tree order. `origin` is the
    // surface's position on the screen, `clip` the area the ancestors leave visible (none at the
    // root) and `alpha` their combined opacity.
    void walk(const pf::UIView& view, pf::Point origin, std::optional<pf::Rect> clip, pf::CGFloat alpha,
              bool parentReported) {
        // Returning here leaves out the whole subtree, since children of a hidden view are not
        // drawn either.
        if (view.isHidden() || view.alpha() < kMinimumAlpha) {
            return;
        }
        // Opacity multiplies down the tree: 0.5 inside 0.5 draws the text at 0.25.
        alpha *= view.alpha();
        // Converting to no view gives coordinates within the surface; adding the surface's origin
        // makes them comparable with the picture.
        pf::Rect onScreen = view.convert(view.bounds(), nullptr);
        onScreen.origin.x += origin.x;
        onScreen.origin.y += origin.y;
        const pf::Rect visible = clip ? intersection(onScreen, *clip) : onScreen;

        bool reported = parentReported;
        // Only a view that crosses the edge is a fault. In a window 375 wide, one from x 300 to
        // 400 is reported, while one from 400 to 500 lies wholly outside and is passed over. The
        // clipped part is tested, so content that a scroll view hides does not count.
        if (!isEmpty(visible) && !isEmpty(intersection(visible, m_screen)) && !contains(m_screen, visible)) {
            // The topmost view that sticks out is reported alone; its descendants would repeat the
            // same cause. The flag silences this check only, and text is still checked.
            if (!parentReported) {
                fault("insideWindow", view, onScreen, "reaches outside the window");
            }
            reported = true;
        }
        if (!isEmpty(visible)) {
            checkText(view, onScreen, clip, alpha);
        }

        std::optional<pf::Rect> inner = clip;
        // A scroll view is taken to clip whatever its flag says. The narrower clip applies to the
        // children, not to the view itself.
        if (view.clipsToBounds() || dynamic_cast<const pf::UIScrollView*>(&view)) {
            inner = clip ? intersection(*clip, onScreen) : onScreen;
        }
        for (const auto& child : view.subviews()) {
            walk(*child, origin, inner, alpha, reported);
        }
    }

    std::vector<std::string> faults;

private:
    void fault(const char* check, const pf::UIView& view, const pf::Rect& onScreen, const std::string& what) {
        faults.push_back(std::string(check) + ": " + describe(view, onScreen) + " " + what);
    }

    // A navigation bar's title, which the system cuts short with an ellipsis when it is too long.
    static bool isBarTitle(const pf::UIView& view) {
        // Being a direct child of the bar is not enough: the view must be the very label the bar
        // uses as its title.
        auto bar = std::dynamic_pointer_cast<pf::UINavigationBar>(view.superview());
        return bar && bar->titleLabel().get() == &view;
    }

    bool mayTruncate(const pf::TextLayoutSpec& spec) const {
        // The whole text must equal a listed one; a part of it does not match. The layout holds
        // UTF-16, so it is converted first.
        const std::string text = pf::AttributedString::fromUtf16(spec.text).string();
        return std::find(m_options.mayTruncate.begin(), m_options.mayTruncate.end(), text) !=
               m_options.mayTruncate.end();
    }

    // Measures the text and runs three checks: whether it fits, whether its longest word fits, and
    // whether it stands out. One view can fail several.
    void checkText(const pf::UIView& view, const pf::Rect& onScreen, std::optional<pf::Rect> clip,
                   pf::CGFloat alpha) {
        auto drawn = drawnText(view);
        if (!drawn || drawn->box.width() <= 0) {
            return;
        }
        pf::TextLayoutSpec unbounded = drawn->spec;
        unbounded.maxLines = 0;
        // A field keeps its text on one line, so it is measured without a width to learn how wide
        // the text wants to be. Labels and text views wrap at the width of the box, which gives
        // the number of lines they need. The line limit is lifted in both cases.
        unbounded.width =
            drawn->kind == DrawnText::Kind::field ? std::nullopt : std::optional(drawn->box.width());
        const pf::PangoTextLayout full(unbounded);
        const pf::Size needed = full.size();
        const int lines = full.lineCount();

        // These exemptions cover only the fit; word width and contrast are checked for such texts
        // too.
        if (!mayTruncate(drawn->spec) && !drawn->scrolls && !isBarTitle(view)) {
            if (drawn->kind == DrawnText::Kind::field) {
                if (needed.width > drawn->box.width() + kSlack) {
                    fault("textFits", view, onScreen,
                          "is cut short: its text needs " + galleryChecksNumber(needed.width) +
                              " points of width, it has " + galleryChecksNumber(drawn->box.width()));
                }
            } else if (drawn->maxLines > 0 && lines > drawn->maxLines) {
                fault("textFits", view, onScreen,
                      "is cut short: its text needs " + std::to_string(lines) + " lines, it shows " +
                          std::to_string(drawn->maxLines));
            }
            pf::TextLayoutSpec shown = unbounded;
            // Height is measured with the view's own line limit, so lines already reported as cut
            // do not count again. A label limited to 2 lines that needs 3 of 20 points is reported
            // for its lines, but a box 40 high is enough. A limit of 0 means none.
            shown.maxLines = drawn->maxLines;
            const pf::CGFloat height = pf::PangoTextLayout(shown).size().height;
            if (height > drawn->box.height() + kSlack) {
                fault("textFits", view, onScreen,
                      "clips its text: it needs " + galleryChecksNumber(height) +
                          " points of height, it has " + galleryChecksNumber(drawn->box.height()));
            }
        }

        if (drawn->kind != DrawnText::Kind::field) {
            // The demand is capped at half the screen, so one very long word does not condemn a
            // reasonable box. On a screen 375 wide the cap is 187.5: for a word of 300, a box of
            // 200 passes and one of 180 is reported.
            const pf::CGFloat word = std::min(longestWordWidth(drawn->spec), m_screen.width() / 2);
            if (drawn->box.width() + kSlack < word) {
                fault("wordsFit", view, onScreen,
                      "is narrower (" + galleryChecksNumber(drawn->box.width()) +
                          " points) than its longest word (" + galleryChecksNumber(word) + ")");
            }
        }

        checkContrast(view, onScreen, *drawn, needed, clip, alpha);
    }

    // The colour behind the text: the most frequent colour of the picture where the text lies,
    // counted in coarse steps so that a blurred or shaded backdrop, whose pixels all differ a
    // little, still outnumbers the glyphs; the mean of the pixels in that step.
    std::optional<std::array<double, 3>> background(const pf::Rect& area) const {
        const auto& bitmap = m_picture.pixels();
        const double scale = m_picture.scale();
        // From points to pixels, rounded outwards and kept within the bitmap. An area outside it
        // leaves the loops nothing to count.
        const int x0 = std::max(0, static_cast<int>(std::floor(area.minX() * scale)));
        const int y0 = std::max(0, static_cast<int>(std::floor(area.minY() * scale)));
        const int x1 = std::min(bitmap->width, static_cast<int>(std::ceil(area.maxX() * scale)));
        const int y1 = std::min(bitmap->height, static_cast<int>(std::ceil(area.maxY() * scale)));
        struct Step {
            int count = 0;
            std::array<double, 3> sum{0, 0, 0};
        };
        std::map<std::uint32_t, Step> steps;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t* p = bitmap->pixel(x, y);
                // The upper four bits of each channel form the key, 16 levels per channel: a pixel
                // of 200, 100, 50 falls into 12, 6, 3, the key 0xC63.
                Step& step =
                    steps[(std::uint32_t(p[0] >> 4) << 8) | (std::uint32_t(p[1] >> 4) << 4) | (p[2] >> 4)];
                ++step.count;
                for (int c = 0; c < 3; ++c) {
                    step.sum[c] += p[c];
                }
            }
        }
        if (steps.empty()) {
            return std::nullopt;
        }
        // On a tie the lowest key wins, as the map is sorted and the first maximum is kept. A step
        // exists only once a pixel was counted, so the divisions below cannot meet a zero count.
        const Step& best = std::max_element(steps.begin(), steps.end(), [](const auto& a, const auto& b) {
                               return a.second.count < b.second.count;
                           })->second;
        return std::array<double, 3>{best.sum[0] / best.count / 255.0, best.sum[1] / best.count / 255.0,
                                     best.sum[2] / best.count / 255.0};
    }

    // Estimates where the text lies, takes the colour behind it from the picture and compares it
    // with each colour the text uses.
    void checkContrast(const pf::UIView& view, const pf::Rect& onScreen, const DrawnText& drawn,
                       pf::Size needed, std::optional<pf::Rect> clip, pf::CGFloat alpha) {
        // Where the text lies: the top of the box for text views, centred for the others.
        const pf::CGFloat height = std::min(needed.height, drawn.box.height());
        const pf::CGFloat top = drawn.kind == DrawnText::Kind::textView
                                    ? drawn.box.minY()
                                    : drawn.box.minY() + (drawn.box.height() - height) / 2;
        const pf::CGFloat width = std::min(needed.width, drawn.box.width());
        // Left is the default, natural alignment included. Text 80 wide in a box of 200 starts 60
        // in when centred and 120 in when aligned right.
        pf::CGFloat left = drawn.box.minX();
        if (drawn.alignment == pf::NSTextAlignment::center) {
            left += (drawn.box.width() - width) / 2;
        } else if (drawn.alignment == pf::NSTextAlignment::right) {
            left += drawn.box.width() - width;
        }
        pf::Rect area = view.convert(pf::Rect{left, top, width, height}, nullptr);
        // The conversion above lacks the surface's position. The difference between `onScreen` and
        // the view's own conversion is just that: a view at y 20 in its surface but 520 on screen
        // moves the area down by 500.
        area.origin.x += onScreen.minX() - view.convert(view.bounds(), nullptr).minX();
        area.origin.y += onScreen.minY() - view.convert(view.bounds(), nullptr).minY();
        if (clip) {
            area = intersection(area, *clip);
        }
        // The picture is only meaningful inside the window and the clip. If nothing of the text is
        // left there, nothing is judged.
        area = intersection(area, m_screen);
        if (isEmpty(area)) {
            return;
        }
        auto behind = background(area);
        if (!behind) {
            return;
        }
        std::vector<pf::TextRgba> colours;
        std::size_t coloured = 0;
        for (const auto& run : drawn.spec.runs) {
            if (run.color && run.length > 0) {
                colours.push_back(*run.color);
                coloured += run.length;
            }
        }
        // The default colour counts only if some of the text has no colour of its own. With 4 of
        // 10 characters coloured by a run, both colours are tested; with all 10 coloured, the
        // default is left out.
        if (coloured < drawn.spec.text.size()) {
            colours.push_back(drawn.spec.color);
        }
        const auto& bg = *behind;
        const double lb = luminance(bg[0], bg[1], bg[2]);
        for (const auto& c : colours) {
            // The text is blended over the background before comparing, because faint text looks
            // like what is behind it. Black at 0.1 on white becomes 0.9 grey with a contrast of
            // about 1.25, which is reported; a placeholder of 0.7 grey on white reaches about 2.1
            // and passes.
            const double a = c.a * alpha;
            const double lt =
                luminance(c.r * a + bg[0] * (1 - a), c.g * a + bg[1] * (1 - a), c.b * a + bg[2] * (1 - a));
            const double ratio = contrast(lt, lb);
            if (ratio < kMinimumContrast) {
                fault("textStandsOut", view, onScreen,
                      "draws its text in nearly the colour behind it (contrast " +
                          galleryChecksNumber(ratio) + ":1)");
                // The first colour that fails ends the check, so a view gets at most one contrast
                // fault.
                return;
            }
        }
    }

    const pf::UIImage& m_picture;
    const CheckOptions& m_options;
    pf::Rect m_screen;
};

}  // namespace

std::vector<std::string> checkScreen(const std::vector<Surface>& surfaces, const pf::UIImage& picture,
                                     const CheckOptions& options) {
    // Without a surface there is no window size, and without pixels no background to read, so the
    // result is an empty list, the same as for a screen without faults.
    if (surfaces.empty() || !picture.pixels()) {
        return {};
    }
    // The first surface sets the window size, so it has to be the one that fills the screen; the
    // others are placed by their own origin.
    const pf::Rect screen{pf::Point{0, 0}, surfaces.front().size};
    Checker checker(picture, options, screen);
    for (const auto& surface : surfaces) {
        if (surface.view) {
            // Each root starts without a clip, fully opaque and with nothing reported, so one
            // surface does not affect the next.
            checker.walk(*surface.view, surface.origin, std::nullopt, 1, false);
        }
    }
    return checker.faults;
}

}  // namespace gallery
