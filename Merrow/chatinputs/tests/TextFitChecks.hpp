// Checks of what a person sees of the texts of a view tree, under the text metrics in use:
// every shown label, text field and non-scrolling text view is wide and tall enough for its
// text (a one-line label for the whole line, a wrapping one for all its lines), and no word
// that fits a line is broken. Each fault is one line naming the view and its text.
#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/TextMetrics.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace ov::test {

namespace detail {

constexpr pf::CGFloat kTolerance = 0.01;

inline std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

inline std::string describe(const pf::UIView& view, const std::string& text) {
    const auto frame = view.frame();
    std::ostringstream out;
    out << typeid(view).name() << " \"" << text << "\" (" << frame.minX() << " " << frame.minY() << " "
        << frame.width() << " " << frame.height() << ")";
    return out.str();
}

// Faults of a text shown in `width` × `height`: cut at the end of a single line, broken inside
// a word that would fit, or taller than the room when it wraps.
inline void checkText(std::vector<std::string>& faults, const pf::UIView& view,
                      const pf::AttributedString& text, const pf::UIFont& font, pf::CGFloat width,
                      pf::CGFloat height, bool oneLine) {
    const std::string plain = text.string();
    if (plain.empty()) {
        return;
    }
    const auto metrics = pf::TextMetrics::current();
    const pf::Size line = metrics->size(text, font);
    if (oneLine) {
        if (width + kTolerance < line.width) {
            faults.push_back(describe(view, plain) + " is cut: it needs " + std::to_string(line.width));
        }
        if (height + kTolerance < std::min(line.height, font.lineHeight())) {
            faults.push_back(describe(view, plain) + " is too low for its line");
        }
        return;
    }
    for (const auto& word : wordsOf(plain)) {
        const pf::CGFloat wordWidth = metrics->size(word, font).width;
        if (width + kTolerance < wordWidth) {
            faults.push_back(describe(view, plain) + " breaks \"" + word + "\"");
        }
    }
    const pf::CGFloat needed = metrics->boundingSize(text, font, width).height;
    if (height + kTolerance < needed) {
        faults.push_back(describe(view, plain) + " is cut at the bottom: it needs " + std::to_string(needed));
    }
}

inline void collectCutTexts(std::vector<std::string>& faults, const pf::UIView& view) {
    if (view.isHidden() || view.alpha() < 0.01) {
        return;
    }
    const pf::Size size = view.bounds().size;
    if (const auto* label = dynamic_cast<const pf::UILabel*>(&view)) {
        if (label->attributedText()) {
            checkText(faults, view, *label->attributedText(), label->font(), size.width, size.height,
                      label->numberOfLines() == 1);
        }
    } else if (const auto* field = dynamic_cast<const pf::UITextField*>(&view)) {
        // The text, or the placeholder while there is none, on the field's one line.
        if (field->hasText()) {
            checkText(faults, view, pf::AttributedString(field->text()), field->font(), size.width,
                      size.height, true);
        } else if (field->placeholder()) {
            checkText(faults, view, pf::AttributedString(*field->placeholder()), field->font(), size.width,
                      size.height, true);
        }
    } else if (const auto* textView = dynamic_cast<const pf::UITextView*>(&view)) {
        if (!textView->isScrollEnabled()) {
            const auto inset = textView->textContainerInset();
            checkText(faults, view, textView->attributedText(), textView->font(),
                      size.width - inset.left - inset.right - 2 * textView->lineFragmentPadding(),
                      size.height - inset.top - inset.bottom, false);
        }
    }
    for (const auto& sub : view.subviews()) {
        collectCutTexts(faults, *sub);
    }
}

}  // namespace detail

// The shown texts under `root` that do not fit their views.
inline std::vector<std::string> cutTexts(const pf::UIView& root) {
    std::vector<std::string> faults;
    detail::collectCutTexts(faults, root);
    return faults;
}

// Whether `view` lies inside `container` (both in the window's coordinates), to a tolerance.
inline bool liesInside(const pf::UIView& view, const pf::UIView& container) {
    const pf::Rect inner = view.convert(view.bounds(), &container);
    const pf::Rect outer = container.bounds();
    return inner.minX() >= outer.minX() - detail::kTolerance &&
           inner.minY() >= outer.minY() - detail::kTolerance &&
           inner.maxX() <= outer.maxX() + detail::kTolerance &&
           inner.maxY() <= outer.maxY() + detail::kTolerance;
}

}  // namespace ov::test
