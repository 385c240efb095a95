/*
 * Writes each drawing call as one string and appends it to m_operations, so the list keeps the
 * order of the calls. The static formatters build the parts, and tests can use them to write
 * matching expectations. Nothing is carried out: transforms, clips and saved states are only
 * written down, so later coordinates appear exactly as the caller passed them, and saves and
 * restores are not paired up.
 */
#include "platform/render/RecordingBackend.hpp"

#include <cstdio>

#include "platform/gfx/AttributedString.hpp"

namespace pf {

namespace {

// Gives the same form as color(), so text and shape colours compare alike.
std::string textColor(const TextRgba& c) {
    return "rgba(" + RecordingBackend::number(c.r) + "," + RecordingBackend::number(c.g) + "," +
           RecordingBackend::number(c.b) + "," + RecordingBackend::number(c.a) + ")";
}

}  // namespace

// The result is rounded: 1234567 becomes "1.23457e+06", and values that differ only past the sixth
// digit read the same. Minus zero equals 0 and is replaced, while a tiny negative number keeps its
// sign. The longest %g result fits the buffer easily.
std::string RecordingBackend::number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value == 0 ? 0.0 : value);  // no "-0"
    return buffer;
}

std::string RecordingBackend::rect(const Rect& r) {
    return number(r.origin.x) + " " + number(r.origin.y) + " " + number(r.size.width) + " " +
           number(r.size.height);
}

std::string RecordingBackend::color(const UIColor& c) {
    // The components are not read for such a colour, and all of them record the same word.
    if (!c.hasRGB()) {
        return "pattern";
    }
    return "rgba(" + number(c.r()) + "," + number(c.g()) + "," + number(c.b()) + "," + number(c.a()) + ")";
}

std::string RecordingBackend::path(const UIBezierPath& p) {
    using Kind = UIBezierPath::Segment::Kind;
    std::string out;
    for (const auto& s : p.segments()) {
        // The separator goes before each segment but the first, so there is none at the end and an
        // empty path gives an empty string. A move, a line and a close read "M 0 0 L 10 0 Z".
        if (!out.empty()) {
            out += ' ';
        }
        switch (s.kind) {
            case Kind::move:
                out += "M " + number(s.to.x) + " " + number(s.to.y);
                break;
            case Kind::line:
                out += "L " + number(s.to.x) + " " + number(s.to.y);
                break;
            case Kind::curve:
                out += "C " + number(s.control1.x) + " " + number(s.control1.y) + " " + number(s.control2.x) +
                       " " + number(s.control2.y) + " " + number(s.to.x) + " " + number(s.to.y);
                break;
            case Kind::close:
                out += "Z";
                break;
        }
    }
    return out;
}

// The size is in pixels, not points: a 40 by 20 pixel image at scale 2 named "icon" reads "40x20@2
// icon". Pixel contents are not recorded, so unnamed images of equal size and scale look the same.
std::string RecordingBackend::image(const UIImage& img) {
    std::string out = std::to_string(img.pixelWidth()) + "x" + std::to_string(img.pixelHeight()) + "@" +
                      number(img.scale());
    if (img.name()) {
        out += " " + *img.name();
    }
    return out;
}

void RecordingBackend::saveGState() {
    m_operations.push_back("save");
}

void RecordingBackend::restoreGState() {
    m_operations.push_back("restore");
}

void RecordingBackend::translate(CGFloat tx, CGFloat ty) {
    m_operations.push_back("translate " + number(tx) + " " + number(ty));
}

void RecordingBackend::scale(CGFloat sx, CGFloat sy) {
    m_operations.push_back("scale " + number(sx) + " " + number(sy));
}

void RecordingBackend::rotate(CGFloat radians) {
    // The angle stays in radians; a quarter turn reads "rotate 1.5708".
    m_operations.push_back("rotate " + number(radians));
}

void RecordingBackend::concatenate(const AffineTransform& t) {
    m_operations.push_back("concat " + number(t.a) + " " + number(t.b) + " " + number(t.c) + " " +
                           number(t.d) + " " + number(t.tx) + " " + number(t.ty));
}

void RecordingBackend::clipToRect(const Rect& r) {
    m_operations.push_back("clipRect " + rect(r));
}

void RecordingBackend::clipToEllipse(const Rect& r) {
    m_operations.push_back("clipEllipse " + rect(r));
}

void RecordingBackend::clipToPath(const UIBezierPath& p) {
    m_operations.push_back("clipPath " + path(p));
}

void RecordingBackend::clipToMask(const Rect& r, const UIImage& mask, ImagePlacement placement) {
    m_operations.push_back(
        std::string(placement == ImagePlacement::upright ? "clipMask " : "clipBitmapMask ") + rect(r) + " " +
        image(mask));
}

void RecordingBackend::fillRect(const Rect& r, const UIColor& c) {
    m_operations.push_back("fillRect " + rect(r) + " " + color(c));
}

void RecordingBackend::fillEllipse(const Rect& r, const UIColor& c) {
    m_operations.push_back("fillEllipse " + rect(r) + " " + color(c));
}

void RecordingBackend::fillPath(const UIBezierPath& p, const UIColor& c) {
    // An empty path leaves two spaces in a row before the colour.
    m_operations.push_back("fillPath " + path(p) + " " + color(c));
}

void RecordingBackend::strokePath(const UIBezierPath& p, const UIColor& c, CGFloat lineWidth) {
    m_operations.push_back("strokePath " + path(p) + " " + color(c) + " width " + number(lineWidth));
}

void RecordingBackend::drawImage(const UIImage& img, const Rect& r, ImagePlacement placement, CGFloat alpha) {
    std::string op = std::string(placement == ImagePlacement::upright ? "drawImage " : "drawBitmap ") +
                     rect(r) + " " + image(img);
    // Written only when it is not exactly 1, so expectations for opaque drawing must leave it out.
    if (alpha != 1) {
        op += " alpha " + number(alpha);
    }
    m_operations.push_back(op);
}

void RecordingBackend::drawLinearGradient(const CGGradient& gradient, Point start, Point end, CGFloat alpha) {
    std::string op = "linearGradient " + number(start.x) + " " + number(start.y) + " " + number(end.x) + " " +
                     number(end.y);
    for (const auto& stop : gradient.stops()) {
        // Stops keep the gradient's order, each as location and colour, such as "0:rgba(1,0,0,1)".
        op += " " + number(stop.location) + ":" + color(stop.color);
    }
    if (alpha != 1) {
        op += " alpha " + number(alpha);
    }
    m_operations.push_back(op);
}

void RecordingBackend::drawText(const TextLayoutSpec& text, Point origin) {
    // Only the text, origin, base font size, base colour and width are recorded. Runs, alignment
    // and the line limit are not, so texts that differ only there give equal lines.
    std::string op = "text \"" + AttributedString::fromUtf16(text.text).string() + "\" " + number(origin.x) +
                     " " + number(origin.y) + " size " + number(text.font.pointSize) + " " +
                     textColor(text.color);
    if (text.width) {
        op += " width " + number(*text.width);
    }
    m_operations.push_back(op);
}

void RecordingBackend::beginTransparencyLayer() {
    m_operations.push_back("beginLayer");
}

void RecordingBackend::endTransparencyLayer(CGFloat alpha) {
    // Unlike in drawImage, the alpha is written even when it is 1.
    m_operations.push_back("endLayer alpha " + number(alpha));
}

}  // namespace pf
