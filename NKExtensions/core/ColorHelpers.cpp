/*
 * Converts between colours and integer or hex forms, with both hex constructors ending in
 * initWithRed, which checks the ranges and scales by 255.
 */
#include "NKExtensions/core/ColorHelpers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"

namespace nk {

pf::UIColor initWithRed(std::int64_t red, std::int64_t green, std::int64_t blue) {
    pf::precondition(red >= 0 && red <= 255, "Invalid red component");
    pf::precondition(green >= 0 && green <= 255, "Invalid green component");
    pf::precondition(blue >= 0 && blue <= 255, "Invalid blue component");
    return pf::UIColor(static_cast<double>(red) / 255.0, static_cast<double>(green) / 255.0,
                       static_cast<double>(blue) / 255.0, 1.0);
}

pf::UIColor initWithHexInt(std::int64_t hexInt) {
    // Each mask leaves 0 to 255, so the range checks in initWithRed cannot fail here; 0xFF8000
    // gives 255, 128 and 0.
    return initWithRed((hexInt >> 16) & 0xFF, (hexInt >> 8) & 0xFF, hexInt & 0xFF);
}

pf::UIColor initWithHexString(std::string_view hexString) {
    return initWithHexInt(static_cast<std::int64_t>(convertHexStringToUInt32(hexString)));
}

namespace {

int byteOf(double component) {
    const double scaled = std::trunc(component * 255.0);
    // Clamping would let a NaN through, and converting it to int is undefined.
    if (std::isnan(scaled)) {
        return 0;
    }
    // Clamped while still a double, since converting an out-of-range value to int is undefined.
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

}  // namespace

std::string toHexString(const pf::UIColor& colour) {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
    (void)colour.getRGBA(&r, &g, &b, &a);
    const int rgb = byteOf(r) << 16 | byteOf(g) << 8 | byteOf(b);
    // Exactly "#", six digits and the terminating null; byteOf keeps the packed value within 24
    // bits.
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb);
    return text;
}

}  // namespace nk
