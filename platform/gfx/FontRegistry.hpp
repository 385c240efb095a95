// The font faces available by name, as `UIFont::named` finds them.
//
// Each face has a PostScript-style name ("Helvetica-Bold"), a family and its bold and italic
// traits; trait changes on a named font look for another face of the same family. The
// registry starts with a fixed set of common faces and the DejaVu faces that the renderer
// draws with; hosts and tests register more. One instance per service context; main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

class FontRegistry {
public:
    struct Face {
        std::string name;
        std::string family;
        bool bold = false;
        bool italic = false;
    };

    FontRegistry();

    static FontRegistry& shared();

    // Adds or replaces the face of that name.
    void registerFace(Face face);
    std::optional<Face> face(std::string_view name) const;
    // The face of `family` with exactly the given traits.
    std::optional<Face> face(std::string_view family, bool bold, bool italic) const;
    std::vector<std::string> familyNames() const;

private:
    std::vector<Face> m_faces;
};

}  // namespace pf
