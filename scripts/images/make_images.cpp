// Draws the images the framework's bundles ship (chat bubbles, input bar images, icons, the
// chat background and the navigation gradient) with cairo and writes them as PNG files at
// @2x and @3x, with a side file "<name>.json" for the images that stretch (cap insets, in
// points) or are drawn in their view's tint colour (template rendering). It also draws the
// pictures the sample bot "tour" shows (resources/bots/tour) and the sample bots' avatars
// (resources/bots, and the demo host's store bots when their folder is given), at one size
// each.
//
// Usage: make_images <resources directory> [<demo host's store bots directory>]. The files are committed;
// scripts/make-images builds and runs this program when an image must change.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Insets {
    double top, left, bottom, right;
};

struct ImageSpec {
    std::string name;
    double width;   // points
    double height;  // points
    std::optional<Insets> capInsets;
    bool isTemplate = false;
    std::function<void(cairo_t*)> draw;  // draws in points, y down
};

// Template images are drawn opaque black: only their shape counts, the tint gives the colour.
void black(cairo_t* cr) {
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
}

void rgb(cairo_t* cr, int hex, double alpha = 1) {
    cairo_set_source_rgba(cr, ((hex >> 16) & 0xff) / 255.0, ((hex >> 8) & 0xff) / 255.0, (hex & 0xff) / 255.0,
                          alpha);
}

struct Stop {
    double offset;
    double r, g, b, a;
};

// Paints the whole picture with a vertical gradient over `height` points.
void paintVertically(cairo_t* cr, double height, const std::vector<Stop>& stops) {
    cairo_pattern_t* pattern = cairo_pattern_create_linear(0, 0, 0, height);
    for (const Stop& stop : stops) {
        cairo_pattern_add_color_stop_rgba(pattern, stop.offset, stop.r, stop.g, stop.b, stop.a);
    }
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_pattern_destroy(pattern);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Chat bubble geometry, in points. The body is a rounded rectangle that leaves `kTailRoom`
// on the tail side; the tail leaves the body's bottom corner and ends in a point at the
// image's bottom corner. Incoming bubbles have the tail on the left; outgoing ones are the
// mirror image.
constexpr double kBubbleRadius = 16;
constexpr double kTailRoom = 6;
constexpr double kBubbleWidth = kTailRoom + 2 * kBubbleRadius + 2;
constexpr double kBubbleHeight = 2 * kBubbleRadius + 4;

void bubblePath(cairo_t* cr, bool withTail) {
    const double w = kBubbleWidth, h = kBubbleHeight, r = kBubbleRadius, x0 = kTailRoom;
    cairo_new_path(cr);
    cairo_move_to(cr, x0 + r, 0);
    cairo_arc(cr, w - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, w - r, h - r, r, 0, M_PI / 2);
    if (!withTail) {
        cairo_arc(cr, x0 + r, h - r, r, M_PI / 2, M_PI);
    } else {
        // The bottom edge runs on under the body's corner to the tip, then the tail's outer
        // edge curves back up into the body's left side.
        cairo_line_to(cr, x0 + 9, h);
        cairo_curve_to(cr, x0 + 4, h, 2.5, h + 0.2, 0, h - 0.4);
        cairo_curve_to(cr, x0 - 1, h - 2.5, x0, h - 6, x0, h - 12);
    }
    cairo_arc(cr, x0 + r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

ImageSpec bubble(std::string name, bool outgoing, bool withTail) {
    ImageSpec spec;
    spec.name = std::move(name);
    spec.width = kBubbleWidth;
    spec.height = kBubbleHeight;
    const double tailSide = kTailRoom + kBubbleRadius, otherSide = kBubbleRadius;
    spec.capInsets = outgoing ? Insets{kBubbleRadius, otherSide, kBubbleRadius, tailSide}
                              : Insets{kBubbleRadius, tailSide, kBubbleRadius, otherSide};
    spec.isTemplate = true;
    spec.draw = [outgoing, withTail](cairo_t* cr) {
        if (outgoing) {
            cairo_translate(cr, kBubbleWidth, 0);
            cairo_scale(cr, -1, 1);
        }
        bubblePath(cr, withTail);
        black(cr);
        cairo_fill(cr);
    };
    return spec;
}

// The white rounded field behind the text of the input bars, with a light grey hairline.
ImageSpec inputTextContainer() {
    constexpr double r = 18, side = 2 * r + 4;
    ImageSpec spec{"default_inputTextContainer", side, side, Insets{r + 1, r + 1, r + 1, r + 1}, false, {}};
    spec.draw = [](cairo_t* cr) {
        roundedRect(cr, 0.5, 0.5, side - 1, side - 1, r - 0.5);
        rgb(cr, 0xffffff);
        cairo_fill_preserve(cr);
        rgb(cr, 0xc8c8cd);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    };
    return spec;
}

// A paper plane flying to the right.
ImageSpec sendIcon() {
    ImageSpec spec{"default_sendIcon", 24, 24, std::nullopt, true, {}};
    spec.draw = [](cairo_t* cr) {
        cairo_move_to(cr, 3, 3.5);
        cairo_line_to(cr, 21.5, 12);
        cairo_line_to(cr, 3, 20.5);
        cairo_line_to(cr, 5.5, 13.2);
        cairo_line_to(cr, 13.5, 12);
        cairo_line_to(cr, 5.5, 10.8);
        cairo_close_path(cr);
        black(cr);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, 1.5);
        cairo_fill_preserve(cr);
        cairo_stroke(cr);
    };
    return spec;
}

// A ring with a mark inside: a check (positive answer) or a cross (negative answer).
ImageSpec answerIcon(std::string name, bool positive) {
    ImageSpec spec{std::move(name), 24, 24, std::nullopt, true, {}};
    spec.draw = [positive](cairo_t* cr) {
        black(cr);
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 12, 12, 10, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (positive) {
            cairo_move_to(cr, 7.5, 12.5);
            cairo_line_to(cr, 10.5, 15.5);
            cairo_line_to(cr, 16.5, 9);
        } else {
            cairo_move_to(cr, 8.5, 8.5);
            cairo_line_to(cr, 15.5, 15.5);
            cairo_move_to(cr, 15.5, 8.5);
            cairo_line_to(cr, 8.5, 15.5);
        }
        cairo_stroke(cr);
    };
    return spec;
}

// A magnifying glass.
ImageSpec searchIcon() {
    ImageSpec spec{"default_searchIcon", 20, 20, std::nullopt, true, {}};
    spec.draw = [](cairo_t* cr) {
        black(cr);
        cairo_set_line_width(cr, 2);
        cairo_arc(cr, 8.5, 8.5, 5.75, 0, 2 * M_PI);
        cairo_stroke(cr);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_width(cr, 2.5);
        cairo_move_to(cr, 12.9, 12.9);
        cairo_line_to(cr, 17.5, 17.5);
        cairo_stroke(cr);
    };
    return spec;
}

// The background of the end-of-bot button: a pill drawn in the button colour.
ImageSpec buttonCellBackground() {
    constexpr double r = 20, side = 2 * r + 4;
    ImageSpec spec{"ButtonCellBackground", side, side, Insets{r + 1, r + 1, r + 1, r + 1}, true, {}};
    spec.draw = [](cairo_t* cr) {
        roundedRect(cr, 0, 0, side, side, r);
        black(cr);
        cairo_fill(cr);
    };
    return spec;
}

// A picture painted with a vertical gradient.
ImageSpec verticalWash(std::string name, double width, double height, std::initializer_list<Stop> stops) {
    ImageSpec spec{std::move(name), width, height, std::nullopt, false, {}};
    const std::vector<Stop> kept(stops);
    spec.draw = [height, kept](cairo_t* cr) { paintVertically(cr, height, kept); };
    return spec;
}

// The chat's backdrop: a very light grey, a little lighter at the top, so that white and
// tinted bubbles both stand out. It is shown scaled to fill the bubble list, so a small
// picture of a phone screen's shape is enough for a smooth wash.
ImageSpec background() {
    return verticalWash("default_background", 75, 162,
                        {{0, 0.973, 0.973, 0.98, 1}, {1, 0.937, 0.937, 0.949, 1}});
}

// Behind the drawn navigation bars: dark at the top, fading out at the bottom, so that light
// bar items stay readable over any screen.
ImageSpec gradientDown() {
    return verticalWash("Gradient_Down", 8, 64, {{0, 0, 0, 0, 0.55}, {0.6, 0, 0, 0, 0.2}, {1, 0, 0, 0, 0}});
}

// ---- The tour bot's pictures: plain scenes in pixels, written once each ----

struct Picture {
    std::string name;
    int width;
    int height;
    std::function<void(cairo_t*, double w, double h)> draw;
};

void disc(cairo_t* cr, double x, double y, double r, int hex) {
    rgb(cr, hex);
    cairo_arc(cr, x, y, r, 0, 2 * M_PI);
    cairo_fill(cr);
}

// A closed outline through the points, filled.
void polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points, int hex) {
    rgb(cr, hex);
    bool first = true;
    for (const auto& [x, y] : points) {
        first ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
        first = false;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Everything below a curve across the picture, from (0, y0) to (w, y3) through the control
// points (x1, y1) and (x2, y2), filled: a dune or a bank.
void fillBelowCurve(cairo_t* cr, double w, double h, double y0, double x1, double y1, double x2, double y2,
                    double y3, int hex) {
    rgb(cr, hex);
    cairo_move_to(cr, 0, y0);
    cairo_curve_to(cr, x1, y1, x2, y2, w, y3);
    cairo_line_to(cr, w, h);
    cairo_line_to(cr, 0, h);
    cairo_close_path(cr);
    cairo_fill(cr);
}

// Hills against an evening sky over a lake: the photo the bot sends.
Picture tourPhoto() {
    return {
        "photo", 480, 320, [](cairo_t* cr, double w, double h) {
            paintVertically(cr, h,
                            {{0, 0.16, 0.27, 0.55, 1},
                             {0.55, 0.96, 0.62, 0.42, 1},
                             {0.56, 0.2, 0.33, 0.5, 1},
                             {1, 0.08, 0.16, 0.3, 1}});
            disc(cr, w * 0.68, h * 0.42, h * 0.09, 0xffd27a);
            polygon(cr, {{0, h * 0.56}, {w * 0.22, h * 0.3}, {w * 0.42, h * 0.56}}, 0x3b4d6b);
            polygon(cr, {{w * 0.3, h * 0.56}, {w * 0.55, h * 0.36}, {w * 0.8, h * 0.56}}, 0x2c3b57);
            polygon(cr, {{w * 0.62, h * 0.56}, {w * 0.85, h * 0.27}, {w, h * 0.45}, {w, h * 0.56}}, 0x34476a);
            rgb(cr, 0xffd27a, 0.45);
            for (int i = 0; i < 5; ++i) {
                const double y = h * (0.6 + 0.06 * i);
                const double half = w * (0.08 - 0.012 * i);
                cairo_rectangle(cr, w * 0.68 - half, y, 2 * half, 3);
            }
            cairo_fill(cr);
        }};
}

// The choices of the bot's picture question.
Picture tourSea() {
    return {"sea", 200, 200, [](cairo_t* cr, double w, double h) {
                paintVertically(cr, h,
                                {{0, 0.55, 0.8, 0.95, 1},
                                 {0.5, 0.8, 0.92, 1, 1},
                                 {0.51, 0.1, 0.45, 0.7, 1},
                                 {1, 0.05, 0.25, 0.45, 1}});
                cairo_set_line_width(cr, 4);
                rgb(cr, 0xffffff, 0.7);
                for (int row = 0; row < 4; ++row) {
                    const double y = h * (0.6 + 0.1 * row);
                    cairo_move_to(cr, 0, y);
                    for (double x = 0; x < w; x += 40) {
                        cairo_curve_to(cr, x + 10, y - 8, x + 30, y + 8, x + 40, y);
                    }
                    cairo_stroke(cr);
                }
            }};
}

Picture tourForest() {
    return {"forest", 200, 200, [](cairo_t* cr, double w, double h) {
                paintVertically(cr, h, {{0, 0.75, 0.9, 0.8, 1}, {1, 0.45, 0.65, 0.4, 1}});
                const int greens[] = {0x1f5f3a, 0x2e7d4a, 0x18492d};
                for (int i = 0; i < 7; ++i) {
                    const double x = w * (0.07 + 0.14 * i);
                    const double top = h * (0.2 + 0.08 * (i % 3));
                    polygon(cr, {{x, top}, {x + 26, h * 0.85}, {x - 26, h * 0.85}}, greens[i % 3]);
                    rgb(cr, 0x5a3a22);
                    cairo_rectangle(cr, x - 4, h * 0.85, 8, h * 0.15);
                    cairo_fill(cr);
                }
            }};
}

Picture tourDesert() {
    return {"desert", 200, 200, [](cairo_t* cr, double w, double h) {
                paintVertically(cr, h, {{0, 0.98, 0.85, 0.55, 1}, {1, 0.99, 0.95, 0.8, 1}});
                disc(cr, w * 0.72, h * 0.25, 22, 0xfff3c4);
                fillBelowCurve(cr, w, h, h * 0.65, w * 0.3, h * 0.45, w * 0.5, h * 0.7, h * 0.55, 0xe0a45a);
                fillBelowCurve(cr, w, h, h * 0.85, w * 0.4, h * 0.7, w * 0.7, h * 0.95, h * 0.8, 0xc9873f);
            }};
}

// ---- The sample bots' avatars: a plain sign in white on the bot's colour ----

constexpr int kAvatarSide = 120;

Picture avatar(const std::string& name, int background, std::function<void(cairo_t*, double)> sign) {
    return {name, kAvatarSide, kAvatarSide, [background, sign](cairo_t* cr, double w, double) {
                rgb(cr, background);
                cairo_paint(cr);
                sign(cr, w);
            }};
}

// "welcome": a speech bubble with three dots.
Picture welcomeAvatar() {
    return avatar("welcome", 0x3478f6, [](cairo_t* cr, double s) {
        rgb(cr, 0xffffff);
        roundedRect(cr, s * 0.2, s * 0.25, s * 0.6, s * 0.42, s * 0.12);
        cairo_fill(cr);
        polygon(cr, {{s * 0.32, s * 0.6}, {s * 0.28, s * 0.8}, {s * 0.48, s * 0.64}}, 0xffffff);
        for (int i = 0; i < 3; ++i) {
            disc(cr, s * (0.37 + 0.13 * i), s * 0.46, s * 0.045, 0x3478f6);
        }
    });
}

// "survey": a sheet with ticked lines.
Picture surveyAvatar() {
    return avatar("survey", 0xe0604f, [](cairo_t* cr, double s) {
        rgb(cr, 0xffffff);
        roundedRect(cr, s * 0.27, s * 0.2, s * 0.46, s * 0.6, s * 0.06);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.045);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 3; ++i) {
            const double y = s * (0.35 + 0.15 * i);
            rgb(cr, 0xe0604f);
            cairo_move_to(cr, s * 0.34, y);
            cairo_line_to(cr, s * 0.38, y + s * 0.04);
            cairo_line_to(cr, s * 0.44, y - s * 0.04);
            cairo_stroke(cr);
            rgb(cr, 0xf0b0a6);
            cairo_move_to(cr, s * 0.51, y);
            cairo_line_to(cr, s * 0.65, y);
            cairo_stroke(cr);
        }
    });
}

// "tour": a compass.
Picture tourAvatar() {
    return avatar("tour", 0x2e9e7b, [](cairo_t* cr, double s) {
        rgb(cr, 0xffffff);
        cairo_set_line_width(cr, s * 0.05);
        cairo_arc(cr, s / 2, s / 2, s * 0.3, 0, 2 * M_PI);
        cairo_stroke(cr);
        polygon(cr, {{s * 0.5, s * 0.26}, {s * 0.57, s * 0.5}, {s * 0.43, s * 0.5}}, 0xffffff);
        polygon(cr, {{s * 0.5, s * 0.74}, {s * 0.57, s * 0.5}, {s * 0.43, s * 0.5}}, 0xa8dcc9);
    });
}

// The store's "recipes": a steaming bowl.
Picture recipesAvatar() {
    return avatar("recipes", 0xf29a38, [](cairo_t* cr, double s) {
        rgb(cr, 0xffffff);
        cairo_move_to(cr, s * 0.2, s * 0.52);
        cairo_line_to(cr, s * 0.8, s * 0.52);
        cairo_arc(cr, s / 2, s * 0.52, s * 0.3, 0, M_PI);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, s * 0.04);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 3; ++i) {
            const double x = s * (0.38 + 0.12 * i);
            cairo_move_to(cr, x, s * 0.44);
            cairo_curve_to(cr, x - s * 0.05, s * 0.37, x + s * 0.05, s * 0.3, x, s * 0.23);
            cairo_stroke(cr);
        }
    });
}

// The store's "weather": the sun behind a cloud.
Picture weatherAvatar() {
    return avatar("weather", 0x4fa8e0, [](cairo_t* cr, double s) {
        disc(cr, s * 0.6, s * 0.4, s * 0.17, 0xffd44f);
        disc(cr, s * 0.36, s * 0.6, s * 0.13, 0xffffff);
        disc(cr, s * 0.52, s * 0.53, s * 0.17, 0xffffff);
        disc(cr, s * 0.68, s * 0.62, s * 0.11, 0xffffff);
        rgb(cr, 0xffffff);
        cairo_rectangle(cr, s * 0.36, s * 0.6, s * 0.32, s * 0.13);
        cairo_fill(cr);
    });
}

bool writePicture(const fs::path& dir, const Picture& picture) {
    fs::create_directories(dir);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height);
    cairo_t* cr = cairo_create(surface);
    picture.draw(cr, picture.width, picture.height);
    cairo_destroy(cr);
    const fs::path file = dir / (picture.name + ".png");
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "make_images: cannot write %s: %s\n", file.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return true;
}

std::string number(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

bool writeSideFile(const fs::path& dir, const ImageSpec& spec) {
    const fs::path file = dir / (spec.name + ".json");
    if (!spec.capInsets && !spec.isTemplate) {
        fs::remove(file);
        return true;
    }
    std::ofstream out(file, std::ios::trunc);
    out << "{\n";
    if (spec.capInsets) {
        const Insets& c = *spec.capInsets;
        out << "  \"capInsets\": {\"top\": " << number(c.top) << ", \"left\": " << number(c.left)
            << ", \"bottom\": " << number(c.bottom) << ", \"right\": " << number(c.right) << "}"
            << (spec.isTemplate ? ",\n" : "\n");
    }
    if (spec.isTemplate) {
        out << "  \"renderingMode\": \"template\"\n";
    }
    out << "}\n";
    return static_cast<bool>(out);
}

bool writeImage(const fs::path& dir, const ImageSpec& spec) {
    fs::create_directories(dir);
    for (int scale : {2, 3}) {
        const int pw = static_cast<int>(std::lround(spec.width * scale));
        const int ph = static_cast<int>(std::lround(spec.height * scale));
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        spec.draw(cr);
        cairo_destroy(cr);
        const fs::path file = dir / (spec.name + "@" + std::to_string(scale) + "x.png");
        const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
        cairo_surface_destroy(surface);
        if (status != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "make_images: cannot write %s: %s\n", file.c_str(),
                         cairo_status_to_string(status));
            return false;
        }
    }
    return writeSideFile(dir, spec);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr,
                     "usage: make_images <resources directory> [<demo host's store bots directory>]\n");
        return 2;
    }
    const fs::path resources = argv[1];
    const fs::path merrow = resources / "Merrow" / "images";
    const fs::path extensions = resources / "NKExtensions" / "images";
    const ImageSpec merrowImages[] = {
        background(),
        bubble("default_incomingBubble", false, true),
        bubble("default_incomingBubbleNoTail", false, false),
        bubble("default_outgoingBubble", true, true),
        bubble("default_outgoingBubbleNoTail", true, false),
        inputTextContainer(),
        answerIcon("default_negativeSendIcon", false),
        answerIcon("default_positiveSendIcon", true),
        searchIcon(),
        sendIcon(),
        buttonCellBackground(),
    };
    bool ok = true;
    for (const auto& spec : merrowImages) {
        ok = writeImage(merrow, spec) && ok;
    }
    ok = writeImage(extensions, gradientDown()) && ok;
    for (const auto& picture : {tourPhoto(), tourSea(), tourForest(), tourDesert()}) {
        ok = writePicture(resources / "bots" / "tour", picture) && ok;
    }
    for (const auto& picture : {welcomeAvatar(), surveyAvatar(), tourAvatar()}) {
        ok = writePicture(resources / "bots", picture) && ok;
    }
    if (argc == 3) {
        for (const auto& picture : {recipesAvatar(), weatherAvatar()}) {
            ok = writePicture(argv[2], picture) && ok;
        }
    }
    return ok ? 0 : 1;
}
