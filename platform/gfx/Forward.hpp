// Forward declarations of pf_gfx's types, for headers that only name them.
#pragma once

#include <cstdint>

namespace pf {

class AppearanceRegistry;
class AttributedString;
class FakeTextMetrics;
class FontRegistry;
class TextMetrics;
class UIBezierPath;
class UIColor;
class UIFont;
class UIImage;
struct Bitmap;
struct ImageDecodeLimits;
struct ImageHeaderSize;
struct NSTextAttachment;
struct TextAttributes;
enum class AppearanceViewKind;
enum class NSUnderlineStyle : std::int64_t;
enum class UIImageOrientation;
enum class UIImageRenderingMode;

}  // namespace pf
