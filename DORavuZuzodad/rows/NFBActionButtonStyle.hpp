// What an NFBActionButton draws from its main colour: a filled button with rounded corners
// (`rounded`), an outline with rounded corners (`border`), an outline with fully rounded ends
// (`borderCircle`), text only (`none`) or a filled button with fully rounded ends (`circle`).
// Lengths are points. Two styles are equal when case and values are equal. A plain value.
#pragma once

#include "platform/geom/Geometry.hpp"

class NFBActionButtonStyle {
public:
    enum class Kind { rounded, border, borderCircle, none, circle };

    static NFBActionButtonStyle rounded(pf::CGFloat radius) { return {Kind::rounded, radius, 0}; }
    static NFBActionButtonStyle border(pf::CGFloat radius, pf::CGFloat borderWidth) {
        return {Kind::border, radius, borderWidth};
    }
    static NFBActionButtonStyle borderCircle(pf::CGFloat borderWidth) {
        return {Kind::borderCircle, 0, borderWidth};
    }
    static NFBActionButtonStyle none() { return {Kind::none, 0, 0}; }
    static NFBActionButtonStyle circle() { return {Kind::circle, 0, 0}; }

    Kind kind() const { return m_kind; }
    // The corner radius of `rounded` and `border` (0 for the others).
    pf::CGFloat radius() const { return m_radius; }
    // The outline width of `border` and `borderCircle` (0 for the others).
    pf::CGFloat borderWidth() const { return m_borderWidth; }

    friend bool operator==(const NFBActionButtonStyle&, const NFBActionButtonStyle&) = default;

private:
    NFBActionButtonStyle(Kind kind, pf::CGFloat radius, pf::CGFloat borderWidth)
        : m_kind(kind), m_radius(radius), m_borderWidth(borderWidth) {}

    Kind m_kind;
    pf::CGFloat m_radius;
    pf::CGFloat m_borderWidth;
};
