// Forward declarations of pf_render's classes.
#pragma once

namespace pf {

class CGGradient;
class DrawingBackend;
class CairoBackend;
class RecordingBackend;
class DrawingContext;
class PangoTextLayout;
class PangoTextMetrics;
class ViewRenderer;
struct TextLayoutSpec;

}  // namespace pf
