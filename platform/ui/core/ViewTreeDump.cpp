/*
 * Renders a view tree as indented text, with equal values always printed alike so that dumps can
 * be compared. dump() passes one string down through walk(), which appends a view's line() and
 * then its subviews in order, two spaces deeper per level.
 */
#include "platform/ui/core/ViewTreeDump.hpp"

#include <cmath>
#include <cstdio>

#include "platform/ui/core/UIView.hpp"

namespace pf {

namespace {

std::string number(double v) {
    // Anything smaller than half the last printed digit would round to zero and could keep its
    // minus sign.
    if (std::abs(v) < 5e-7) {
        v = 0;  // no "-0"
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    std::string s = buffer;
    // Stripping stops at the point, so whole numbers keep their zeros: 12.5 goes from "12.500000"
    // to "12.5", and 100 from "100.000000" to "100".
    while (!s.empty() && s.back() == '0') {
        s.pop_back();
    }
    if (!s.empty() && s.back() == '.') {
        s.pop_back();
    }
    return s;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            // Escaped so that text with line breaks stays on its view's line.
            case '\n':
                out += "\\n";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

void walk(const UIView& view, int depth, std::string& out) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += ViewTreeDump::line(view);
    out += '\n';
    for (const auto& child : view.subviews()) {
        walk(*child, depth + 1, out);
    }
}

}  // namespace

std::string ViewTreeDump::line(const UIView& view) {
    const Rect f = view.frame();
    std::string s = view.className() + " (" + number(f.origin.x) + " " + number(f.origin.y) + " " +
                    number(f.size.width) + " " + number(f.size.height) + ")";
    if (auto text = view.dumpText()) {
        s += " " + quoted(*text);
    }
    if (view.isHidden()) {
        s += " hidden";
    }
    if (view.alpha() != 1) {
        s += " alpha=" + number(view.alpha());
    }
    return s;
}

std::string ViewTreeDump::dump(const UIView& root) {
    std::string out;
    walk(root, 0, out);
    return out;
}

}  // namespace pf
