// The arrangements of the standard row: texts one above the other (vertical) or side by side
// (horizontal), with the title or the subtitle first and the image first or last in its stack.
// A plain value. The axis chooses the cell's nib; the two flags only reorder its views.
#pragma once

#include <string>

class NKFStandardLayout {
public:
    enum class Kind { verticalLayout, horizontalLayout };

    static NKFStandardLayout verticalLayout(bool titleFirst, bool imageFirst) {
        return NKFStandardLayout(Kind::verticalLayout, titleFirst, imageFirst);
    }
    static NKFStandardLayout horizontalLayout(bool titleFirst, bool imageFirst) {
        return NKFStandardLayout(Kind::horizontalLayout, titleFirst, imageFirst);
    }

    Kind kind() const { return m_kind; }
    bool isHorizontal() const { return m_kind == Kind::horizontalLayout; }
    // The title label comes before the subtitle label.
    bool titleFirst() const { return m_titleFirst; }
    // The image view comes first in its stack (else last).
    bool imageFirst() const { return m_imageFirst; }

    // "NFBStandardVertical" or "NFBStandardHorizontal", whatever the two flags.
    std::string xibName() const {
        return m_kind == Kind::verticalLayout ? "NFBStandardVertical" : "NFBStandardHorizontal";
    }

    bool operator==(const NKFStandardLayout&) const = default;

private:
    NKFStandardLayout(Kind kind, bool titleFirst, bool imageFirst)
        : m_kind(kind), m_titleFirst(titleFirst), m_imageFirst(imageFirst) {}

    Kind m_kind;
    bool m_titleFirst;
    bool m_imageFirst;
};
