#include "platform/render/PangoFonts.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

// fontconfig and pango keep their font caches in memory reachable only from their own
// tables, which the leak checker of sanitizer builds reports at exit. Those allocations are
// the libraries' caches, never ours, so the checker is told to skip them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\nleak:libpangocairo-1.0.so\n";
}

namespace pf::render {

void FontDescriptionDeleter::operator()(PangoFontDescription* desc) const {
    pango_font_description_free(desc);
}

PangoContext* sharedPangoContext() {
    static PangoContext* context = [] {
        PangoFontMap* fontMap = pango_cairo_font_map_new();
        PangoContext* made = pango_font_map_create_context(fontMap);
        g_object_unref(fontMap);  // the context keeps its font map
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(made, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(made, FALSE);
        return made;
    }();
    return context;
}

FontDescriptionPtr fontDescription(const TextFontSpec& font) {
    FontDescriptionPtr desc(pango_font_description_new());
    const bool isDejaVu = font.family.rfind("DejaVu", 0) == 0;
    const char* family = "DejaVu Sans";
    if (font.monospace) {
        family = "DejaVu Sans Mono";
    } else if (isDejaVu) {
        family = font.family.c_str();
    }
    pango_font_description_set_family(desc.get(), family);
    // Sizes pango cannot hold are brought into its range (a non-finite size becomes 0).
    const double size = std::isfinite(font.pointSize) ? std::clamp(font.pointSize, 0.0, 10000.0) : 0.0;
    pango_font_description_set_absolute_size(desc.get(), size * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(font.weight));
    pango_font_description_set_style(desc.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

double lineHeight(const TextFontSpec& font) {
    // Every text layout asks for its font's line height; the fonts of a process are few, and
    // a font's metrics do not change while it runs.
    static std::mutex mutex;
    static std::vector<std::pair<TextFontSpec, double>> known;
    std::lock_guard lock(mutex);
    for (const auto& [spec, height] : known) {
        if (spec == font) {
            return height;
        }
    }
    auto desc = fontDescription(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(sharedPangoContext(), desc.get(), nullptr);
    int height = pango_font_metrics_get_height(metrics);
    if (height <= 0) {
        height = pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics);
    }
    pango_font_metrics_unref(metrics);
    const double points = static_cast<double>(height) / PANGO_SCALE;
    constexpr std::size_t kFontsKept = 64;
    if (known.size() == kFontsKept) {
        known.erase(known.begin());
    }
    known.emplace_back(font, points);
    return points;
}

}  // namespace pf::render
