/*
 * Keeps one flat list of faces, seeded from a constant table, and answers each lookup by scanning
 * it from the front. Registering is keyed on the face name alone, so two faces may share a family
 * and traits; the earlier one in the list then wins.
 */
#include "platform/gfx/FontRegistry.hpp"

#include <algorithm>

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct FamilyFaces {
    const char* family;
    const char* regular;
    const char* bold;
    const char* italic;
    const char* boldItalic;
};

// Names are spelled out because they don't follow from the family: bold is "Helvetica-Bold" but
// "Arial-BoldMT".
constexpr FamilyFaces kBuiltIn[] = {
    {"Helvetica", "Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
    {"Helvetica Neue", "HelveticaNeue", "HelveticaNeue-Bold", "HelveticaNeue-Italic",
     "HelveticaNeue-BoldItalic"},
    {"Arial", "ArialMT", "Arial-BoldMT", "Arial-ItalicMT", "Arial-BoldItalicMT"},
    {"Georgia", "Georgia", "Georgia-Bold", "Georgia-Italic", "Georgia-BoldItalic"},
    {"Courier", "Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
    {"DejaVu Sans", "DejaVuSans", "DejaVuSans-Bold", "DejaVuSans-Oblique", "DejaVuSans-BoldOblique"},
};

}  // namespace

FontRegistry::FontRegistry() {
    // Six rows give 24 faces. They bypass the name check in registerFace, so names in the table
    // must be distinct.
    for (const auto& f : kBuiltIn) {
        m_faces.push_back({f.regular, f.family, false, false});
        m_faces.push_back({f.bold, f.family, true, false});
        m_faces.push_back({f.italic, f.family, false, true});
        m_faces.push_back({f.boldItalic, f.family, true, true});
    }
}

FontRegistry& FontRegistry::shared() {
    return *ServiceContext::current().get<FontRegistry>();
}

void FontRegistry::registerFace(Face face) {
    auto it =
        std::find_if(m_faces.begin(), m_faces.end(), [&](const Face& f) { return f.name == face.name; });
    // Overwriting in place keeps the face's position, and so its precedence in lookups by traits.
    if (it != m_faces.end()) {
        *it = std::move(face);
    } else {
        m_faces.push_back(std::move(face));
    }
}

std::optional<FontRegistry::Face> FontRegistry::face(std::string_view name) const {
    for (const auto& f : m_faces) {
        if (f.name == name) {
            // Returned as a copy, so a later registerFace can't invalidate it.
            return f;
        }
    }
    return std::nullopt;
}

std::optional<FontRegistry::Face> FontRegistry::face(std::string_view family, bool bold, bool italic) const {
    for (const auto& f : m_faces) {
        if (f.family == family && f.bold == bold && f.italic == italic) {
            return f;
        }
    }
    return std::nullopt;
}

std::vector<std::string> FontRegistry::familyNames() const {
    std::vector<std::string> names;
    for (const auto& f : m_faces) {
        // Keeps the order of first appearance: the four Helvetica faces give one name, listed
        // first.
        if (std::find(names.begin(), names.end(), f.family) == names.end()) {
            names.push_back(f.family);
        }
    }
    return names;
}

}  // namespace pf
